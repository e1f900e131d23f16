/*
 * Checks the mail and store links by swapping the process-wide URL handler for one that records
 * each link and opens nothing. The fixture supplies the address and package through settings, so
 * the expected links don't depend on the shipped values. Each test calls the static functions
 * directly and compares the recorded list, which also shows that exactly one link was opened.
 */
#include "services/AndroidUtils.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Settings.hpp"
#include "engine/UrlOpener.hpp"

namespace {

class AndroidUtilsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Settings::instance().set("feedbackEmail", "feedback@tamberlit.test");
        engine::Settings::instance().set("storePackageId", "com.tamberlit.testbuild");
        // The handler captures this fixture, so it must be replaced before the fixture is
        // destroyed. Returning true reports the link as opened.
        previous = engine::UrlOpener::setHandler([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
    }
    void TearDown() override {
        engine::UrlOpener::setHandler(previous);
        engine::Settings::instance().clearOverrides();
    }

    std::vector<std::string> opened;
    engine::UrlOpener::Handler previous;
};

TEST_F(AndroidUtilsTest, FeedbackOpensAMailWithTheGameAsSubjectAndNoBody) {
    AndroidUtils::sendFeedback();
    EXPECT_EQ(opened, std::vector<std::string>{"mailto:feedback@tamberlit.test?subject=Tamberlit&body="});
}

TEST_F(AndroidUtilsTest, RateOpensTheStorePageOfThePackageSetting) {
    AndroidUtils::rate();
    EXPECT_EQ(opened, std::vector<std::string>{"market://details?id=com.tamberlit.testbuild"});
}

// The spaces in the address and body and the percent sign in the body pass through unchanged,
// while the subject's spaces become %20. Its colon stays, being a reserved character.
TEST_F(AndroidUtilsTest, OnlyTheSubjectIsEscaped) {
    AndroidUtils::sendEmail("a b@x.test", "Bug report: level 3", "it froze at 50%");
    EXPECT_EQ(opened,
              std::vector<std::string>{"mailto:a b@x.test?subject=Bug%20report:%20level%203&body=it froze at 50%"});
}

// Escaping works on bytes, with uppercase hex digits: the two UTF-8 bytes of an accented e become
// %C3%A9. A percent sign is itself escaped, so text that is already escaped would change again.
TEST_F(AndroidUtilsTest, UriEscapingKeepsUnreservedAndReservedCharacters) {
    const std::pair<std::string, std::string> cases[] = {
        {"Tamberlit", "Tamberlit"},
        {"Hello World", "Hello%20World"},
        {"AZaz09-._~", "AZaz09-._~"},
        {":/?#[]@!$&'()*+,;=", ":/?#[]@!$&'()*+,;="},
        {"100%", "100%25"},
        {"<b>\"q\"</b>", "%3Cb%3E%22q%22%3C/b%3E"},
        {"a\\b^c`d{e}f|g", "a%5Cb%5Ec%60d%7Be%7Df%7Cg"},
        {"\xc3\xa9t\xc3\xa9", "%C3%A9t%C3%A9"},
        {"tab\tnew\nline", "tab%09new%0Aline"},
        {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(AndroidUtils::escapeUriString(in), out) << in;
}

} // namespace
