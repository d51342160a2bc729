#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/RunContext.h"
#include "app/RunSummary.h"
#include "tests/TestSupport.h"
#include "input/Records.h"

using namespace testsupport;

TEST(RunSummary, StatusExitStatusAndEndTimeInUtc)
{
    // 2026-12-15 11:34:47 UTC is 1797334487 s after the epoch (20802 days of 86400 s, then 41687 s).
    const auto timeEnd = std::chrono::system_clock::time_point(std::chrono::seconds(1797334487));
    CRunContext context;
    context.m_facts.m_vCounts.emplace_back("groupUniquePeptides", 12);
    const nlohmann::json completed = nlohmann::json::parse(BuildRunSummary(context, "completed", 0, timeEnd));
    EXPECT_EQ(completed.at("status"), "completed");
    EXPECT_EQ(completed.at("exitStatus"), 0);
    EXPECT_EQ(completed.at("endTime"), "2026-12-15T11:34:47Z");
    // The counts come from the facts the context holds.
    EXPECT_EQ(completed.at("counts").at("groupUniquePeptides"), 12);
    // The exit status as the shell sees it: -1 is 255.
    const nlohmann::json summary = nlohmann::json::parse(BuildRunSummary(context, "failed", -1, timeEnd));
    EXPECT_EQ(summary.at("exitStatus"), 255);
    EXPECT_EQ(summary.at("status"), "failed");
}

TEST(RunSummary, WrittenWholeUnderItsFinalName)
{
    CTempDir dir;
    const CRunContext context;
    ASSERT_TRUE(WriteRunSummary(context, dir.Str(), "completed", 0));
    EXPECT_EQ(nlohmann::json::parse(ReadFile(dir.File("RunSummary.json"))).at("status"), "completed");
    EXPECT_FALSE(std::filesystem::exists(dir.File("RunSummary.json.part")));
    EXPECT_FALSE(WriteRunSummary(context, dir.File("missing"), "completed", 0));
}
