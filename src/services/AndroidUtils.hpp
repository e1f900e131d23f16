#pragma once
// The game's links to the world outside it: the installed version code, the feedback e-mail and
// the store page. The addresses are publisher settings ("feedbackEmail", "storePackageId").
#include <string>

class AndroidUtils {
public:
    // The version code this build was made with (the build's TAMBERLIT_VERSION_CODE).
    static int GetVersionCode();

    // Feedback recipient and store package id, read from the settings on every use so an
    // override takes effect at once.
    static std::string email();
    static std::string packageName();

    static void sendFeedback();
    static void sendEmail(const std::string& toEmail, const std::string& emailSubject, const std::string& emailBody);
    static void rate();

    static constexpr const char* FEEDBACK_SUBJECT = "Tamberlit";

    // Percent-encodes every byte that may not stand in a URI; unreserved and reserved characters
    // stay as they are (so "?" or "&" in a subject are kept, like a browser's encodeURI).
    static std::string escapeUriString(const std::string& text);
};
