/*
 * Turns the text of a script into a list of steps for ScenarioDriver to play. parse goes through
 * the text line by line, looks up the first word in a table of forms and hands the rest of the
 * line to readArguments, which fills the fields that kind of step uses. The first line that does
 * not fit ends the parse with a message, and no partial list comes back. Object paths and file
 * names are taken as written; nothing here checks that they exist.
 */
#include "app/ScenarioScript.hpp"

#include <charconv>
#include <sstream>

namespace app {

namespace {

// '\r' counts as whitespace because getline strips only '\n', so a script with CRLF line ends
// reads the same.
constexpr const char* WHITESPACE = " \t\r";

// A string of nothing but whitespace gives an empty one; without the early return, substr would
// throw on npos.
std::string trimmed(const std::string& s) {
    const auto begin = s.find_first_not_of(WHITESPACE);
    if (begin == std::string::npos) return {};
    return s.substr(begin, s.find_last_not_of(WHITESPACE) - begin + 1);
}

std::vector<std::string> words(const std::string& s) {
    std::istringstream in(s);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// The whole word must be a number: "1.5" passes, "1.5s" fails because ptr stops at the 's'.
bool number(const std::string& word, double& out) {
    const char* end = word.data() + word.size();
    const auto [ptr, ec] = std::from_chars(word.data(), end, out);
    return ec == std::errc() && ptr == end;
}

using Kind = ScenarioStep::Kind;

struct Form {
    const char* word;
    Kind kind;
    const char* usage; // shown when the arguments do not fit
};

// A new step needs a row here, a case in readArguments and its word in parse's "unknown step"
// message, which is written out by hand.
constexpr Form FORMS[] = {
    {"wait", Kind::Wait, "wait SECONDS"},
    {"tap", Kind::Tap, "tap PATH"},
    {"drag", Kind::Drag, "drag X0 Y0 X1 Y1 SECONDS"},
    {"key", Kind::Key, "key left|right|up|down|space|enter|back|escape"},
    {"expect", Kind::Expect, "expect PATH TEXT"},
    {"expect-active", Kind::ExpectActive, "expect-active PATH"},
    {"expect-inactive", Kind::ExpectInactive, "expect-inactive PATH"},
    {"waitfor", Kind::WaitFor, "waitfor PATH [SECONDS]"},
    {"screenshot", Kind::Screenshot, "screenshot FILE"},
    {"quit", Kind::Quit, "quit"},
};

// Reads the arguments of one step from `rest` (the line after its first word); false when they
// do not fit its form.
bool readArguments(ScenarioStep& step, const std::string& rest) {
    if (step.kind == Kind::Expect) {
        // The text is the rest of the line as written ('#' included), so any label can be matched.
        const std::string body = trimmed(rest);
        // "A/Title  1. Song #2" gives the path "A/Title" and the text "1. Song #2". A path alone
        // is accepted and leaves the text empty.
        const auto gap = body.find_first_of(WHITESPACE);
        step.path = body.substr(0, gap);
        step.text = gap == std::string::npos ? std::string() : trimmed(body.substr(gap));
        return !step.path.empty();
    }
    // A '#' cuts the line even inside a word: "tap A#B" taps "A".
    const std::string uncommented = rest.substr(0, rest.find('#'));
    if (step.kind == Kind::Screenshot) {
        // The name is not split into words, so a file name may contain spaces.
        step.path = trimmed(uncommented);
        return !step.path.empty();
    }
    const std::vector<std::string> args = words(uncommented);
    switch (step.kind) {
    case Kind::Wait:
        return args.size() == 1 && number(args[0], step.seconds) && step.seconds >= 0;
    case Kind::Tap:
    case Kind::ExpectActive:
    case Kind::ExpectInactive:
        if (args.size() != 1) return false;
        step.path = args[0];
        return true;
    case Kind::WaitFor:
        if (args.empty() || args.size() > 2) return false;
        step.path = args[0];
        // Set before the optional argument is read, so that "waitfor PATH" keeps the default. A
        // timeout of 0 is refused, while wait and drag accept 0.
        step.seconds = ScenarioScript::WAITFOR_DEFAULT_SECONDS;
        return args.size() == 1 || (number(args[1], step.seconds) && step.seconds > 0);
    case Kind::Drag: {
        double v[5];
        if (args.size() != 5) return false;
        for (int i = 0; i < 5; ++i)
            if (!number(args[static_cast<std::size_t>(i)], v[i])) return false;
        step.from = {static_cast<float>(v[0]), static_cast<float>(v[1])};
        step.to = {static_cast<float>(v[2]), static_cast<float>(v[3])};
        step.seconds = v[4];
        return step.seconds >= 0;
    }
    case Kind::Key: {
        if (args.size() != 1) return false;
        const auto key = engine::keyNamed(args[0]);
        if (key) step.key = *key;
        return key.has_value();
    }
    case Kind::Quit:
        return args.empty();
    case Kind::Expect:
    case Kind::Screenshot:
        break;
    }
    return false;
}

} // namespace

std::optional<std::vector<ScenarioStep>> ScenarioScript::parse(const std::string& text, std::string* error) {
    auto fail = [&](int line, const std::string& why) {
        if (error) *error = "line " + std::to_string(line) + ": " + why;
        return std::nullopt;
    };
    std::vector<ScenarioStep> steps;
    std::istringstream in(text);
    std::string raw;
    // Blank lines and comments are counted too, since continue still runs ++line, so the number
    // matches the one an editor shows.
    for (int line = 1; std::getline(in, raw); ++line) {
        const std::string body = trimmed(raw);
        if (body.empty() || body[0] == '#') continue;
        const auto gap = body.find_first_of(WHITESPACE);
        const std::string word = body.substr(0, gap);
        const std::string rest = gap == std::string::npos ? std::string() : body.substr(gap);
        const Form* form = nullptr;
        for (const Form& f : FORMS)
            if (word == f.word) form = &f;
        if (!form)
            return fail(line, "unknown step \"" + word +
                                  "\" (wait, tap, drag, key, expect, expect-active, expect-inactive, waitfor, "
                                  "screenshot, quit)");
        ScenarioStep step;
        // readArguments chooses by kind, so this comes before the call.
        step.kind = form->kind;
        step.line = line;
        // An expect line keeps its '#', which belongs to the wanted text.
        step.source = form->kind == Kind::Expect ? body : trimmed(body.substr(0, body.find('#')));
        if (!readArguments(step, rest)) return fail(line, "expected \"" + std::string(form->usage) + "\": " + body);
        steps.push_back(std::move(step));
    }
    // A script without steps gives an empty list, not nullopt.
    return steps;
}

} // namespace app
