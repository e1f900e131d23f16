/*
 * Builds mailto and market links from publisher settings and hands them to the engine's URL
 * opener; sendFeedback is sendEmail with the configured recipient, a fixed subject and an empty
 * body.
 */
#include "services/AndroidUtils.hpp"

#include <cstring>

#include "engine/Settings.hpp"
#include "engine/UrlOpener.hpp"

int AndroidUtils::GetVersionCode() { return TAMBERLIT_VERSION_CODE; }

std::string AndroidUtils::email() { return engine::Settings::instance().getString("feedbackEmail"); }

std::string AndroidUtils::packageName() { return engine::Settings::instance().getString("storePackageId"); }

void AndroidUtils::sendFeedback() { sendEmail(email(), FEEDBACK_SUBJECT, ""); }

void AndroidUtils::sendEmail(const std::string& toEmail, const std::string& emailSubject,
                             const std::string& emailBody) {
    // Only the subject is escaped; recipient and body go through as given.
    engine::UrlOpener::open("mailto:" + toEmail + "?subject=" + escapeUriString(emailSubject) + "&body=" + emailBody);
}

void AndroidUtils::rate() { engine::UrlOpener::open("market://details?id=" + packageName()); }

// Works byte by byte, so a multi-byte UTF-8 character becomes several escapes: a space gives
// "%20", "é" (C3 A9) gives "%C3%A9". "%" is not in KEPT, so text that is already escaped is
// escaped again: "%20" turns into "%2520".
std::string AndroidUtils::escapeUriString(const std::string& text) {
    static constexpr const char* KEPT = "-._~:/?#[]@!$&'()*+,;=";
    static constexpr const char* HEX = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        // Unsigned, because a negative char would give a negative index into HEX.
        const auto c = static_cast<unsigned char>(ch);
        const bool alnum = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        // strchr also matches the terminating zero, so a NUL byte has to be ruled out first.
        if (alnum || (c != 0 && std::strchr(KEPT, c) != nullptr)) {
            out += ch;
        } else {
            out += '%';
            out += HEX[c >> 4];
            out += HEX[c & 0x0f];
        }
    }
    return out;
}
