// `stampede save ...`: argument checking, output lines, exit codes.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "engine/save/SaveCommand.h"
#include "engine/save/SqliteStore.h"
#include "tests/save/SaveTestDir.h"

using namespace engine;

namespace {

// Runs the save command in-process against a database in the test's own directory and checks its
// exit code and both output streams. The codes seen here are 0 for success, 1 for a key that is
// not there, 2 for bad arguments and 3 for a save in use. Each Run() clears the streams first, so
// a check sees the output of the latest command only.
class SaveCommand : public SaveTestDir {
protected:
    int Run(std::vector<std::string> args) {
        out_.str("");
        err_.str("");
        return RunSaveCommand(args, PathOf("save.db"), out_, err_);
    }
    std::ostringstream out_;
    std::ostringstream err_;
};

}  // namespace

TEST_F(SaveCommand, BadArgumentsGiveOneLineAndCode2) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"lst"},
        {"list", "extra"},
        {"get"},
        {"get", "a", "b"},
        {"set", "coin", "int"},
        {"set", "coin", "string", "1"},
        {"set", "coin", "int", "12x"},
        {"set", "coin", "int", "3000000000"},
        {"set", "coin", "int", ""},
        {"set", "coin", "float", "nan"},
        {"set", "coin", "float", "inf"},
        {"set", "coin", "float", " 1"},
        {"set", "coin", "float", "1e99"},
        {"set", "coin", "bool", "yes"},
        {"set", "coin", "bool", "TRUE"},
    };
    for (const auto& args : cases) {
        std::string joined;
        // Brackets make empty arguments and stray spaces visible in a failure message.
        for (const auto& a : args) joined += "[" + a + "]";
        SCOPED_TRACE(joined);
        EXPECT_EQ(Run(args), 2);
        std::string err = err_.str();
        EXPECT_FALSE(err.empty());
        // The first newline is also the last character, so there is exactly one line. The check
        // for empty above is needed: with no text, size() - 1 wraps round to npos, which is what
        // find returns, and this would pass.
        EXPECT_EQ(err.find('\n'), err.size() - 1);
        EXPECT_TRUE(out_.str().empty());
    }
    EXPECT_FALSE(std::filesystem::exists(PathOf("save.db")));  // refused before opening
}

TEST_F(SaveCommand, SetGetAndListRoundTrip) {
    ASSERT_EQ(Run({"set", "stage", "int", "3"}), 0) << err_.str();
    ASSERT_EQ(Run({"set", "fillAmount", "float", "0.1"}), 0) << err_.str();
    ASSERT_EQ(Run({"set", "Momo", "bool", "0"}), 0) << err_.str();
    ASSERT_EQ(Run({"set", "3isReview", "bool", "true"}), 0) << err_.str();
    ASSERT_EQ(Run({"set", "coin", "int", "-2147483648"}), 0) << err_.str();

    EXPECT_EQ(Run({"list"}), 0);
    // Sorted by key bytes: digits, then capitals, then small letters. The bool set as "0" is
    // printed as false.
    EXPECT_EQ(out_.str(),
              "3isReview bool true\n"
              "Momo bool false\n"
              "coin int -2147483648\n"
              "fillAmount float 0.1\n"
              "stage int 3\n");

    EXPECT_EQ(Run({"get", "fillAmount"}), 0);
    EXPECT_EQ(out_.str(), "float 0.1\n");
    EXPECT_EQ(Run({"get", "tesmSize"}), 1);
    EXPECT_TRUE(out_.str().empty());
    EXPECT_NE(err_.str().find("tesmSize"), std::string::npos);

    ASSERT_EQ(Run({"set", "stage", "float", "2.5"}), 0);
    EXPECT_EQ(Run({"get", "stage"}), 0);
    EXPECT_EQ(out_.str(), "float 2.5\n");
}

TEST_F(SaveCommand, SaveInUseGivesCode3) {
    // Holds the save open while the command below tries to use it.
    OpenResult running = SqliteStore::Open(PathOf("save.db"));
    ASSERT_EQ(running.status, OpenStatus::Ok);
    EXPECT_EQ(Run({"set", "coin", "int", "5"}), 3);
    EXPECT_NE(err_.str().find("another running copy"), std::string::npos);
    // Closes the save so that the next command can open it.
    running.store.reset();
    EXPECT_EQ(Run({"get", "coin"}), 1);  // the refused command wrote nothing
}
