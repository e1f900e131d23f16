// Where the audio output is, from reports that stand still between mixes and now and then lag.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "app/RunReport.hpp"

namespace {

struct Report {
    double now;      // engine seconds
    double reported; // clip seconds
};

struct LeadCase {
    const char* name;
    double rate; // clip seconds per engine second
    std::vector<Report> reports;
    double lead; // clip seconds, after the last report
};

class OutputLeadCases : public ::testing::TestWithParam<LeadCase> {};

TEST_P(OutputLeadCases, BoundsTheOutputFromItsReports) {
    const LeadCase& k = GetParam();
    app::OutputLead lead;
    double last = 0.0;
    for (const Report& r : k.reports) last = lead.add(r.now, r.reported, k.rate);
    EXPECT_NEAR(last, k.lead, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Reports, OutputLeadCases,
    ::testing::Values(
        LeadCase{"moving on time", 1.0, {{0.00, 1.00}, {0.01, 1.01}, {0.02, 1.02}}, 1.02},
        // The position stood still since the first report: carried forward, it is where the output is.
        LeadCase{"standing still", 1.0, {{0.00, 1.00}, {0.01, 1.00}, {0.02, 1.00}}, 1.02},
        LeadCase{"standing still, faster", 1.2, {{0.00, 1.00}, {0.01, 1.00}}, 1.012},
        // A late mix reports less than an earlier one carried forward: the earlier one wins, also
        // when the output's latency estimate grew meanwhile and the report went back a little.
        LeadCase{"a late mix", 1.0, {{0.00, 1.000}, {0.01, 1.010}, {0.02, 1.012}}, 1.020},
        LeadCase{"a late mix, latency grown", 1.0, {{0.00, 1.000}, {0.01, 1.010}, {0.02, 1.004}}, 1.020},
        // A report older than the window no longer counts.
        LeadCase{"an old report", 1.0, {{0.00, 1.100}, {0.30, 1.200}}, 1.200},
        // One report far ahead, the next back on the line: the one ahead never counts.
        LeadCase{"a lone report ahead", 1.0, {{0.00, 1.000}, {0.01, 1.010}, {0.02, 1.0285}}, 1.020},
        LeadCase{"a lone report ahead, then on the line",
                 1.0,
                 {{0.00, 1.000}, {0.01, 1.010}, {0.02, 1.0285}, {0.03, 1.030}},
                 1.030},
        // Borne out by the next report, a jump ahead is where the output went.
        LeadCase{"a jump ahead borne out", 1.0, {{0.00, 1.000}, {0.01, 1.010}, {0.02, 1.050}, {0.03, 1.060}}, 1.060},
        // A seek back (a resume) forgets the reports before it.
        LeadCase{"a seek back", 1.0, {{0.00, 5.00}, {0.01, 5.01}, {0.02, 2.00}}, 2.00}),
    [](const auto& info) {
        std::string name = info.param.name;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

} // namespace
