/*
 * Turns a command into request text for the bridge and parses the answer; value and error build on
 * call, and a failed expectation is recorded without stopping the test.
 */
#include "test_host.hpp"

#include <gtest/gtest.h>

namespace mipo {

Json TestHost::call(std::string const& cmd, Json const& args)
{
    long long id = m_next_id++;
    Json answer = Json::parse(bridge.handle(Json { { "id", id }, { "cmd", cmd }, { "args", args } }.dump()));
    EXPECT_EQ(answer["id"], id) << cmd;
    return answer;
}

Json TestHost::value(std::string const& cmd, Json const& args)
{
    Json answer = call(cmd, args);
    EXPECT_EQ(answer["ok"], true) << cmd << ' ' << args.dump() << ": " << answer.dump();
    return answer["value"];
}

std::string TestHost::error(std::string const& cmd, Json const& args)
{
    Json answer = call(cmd, args);
    EXPECT_EQ(answer["ok"], false) << cmd << ' ' << args.dump() << ": " << answer.dump();
    // An error that is not a string gives empty text instead of throwing.
    return answer["error"].is_string() ? answer["error"].get<std::string>() : std::string();
}

}
