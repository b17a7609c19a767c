// `stampede save ...`: argument checking, output lines, exit codes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/save/SaveCommand.h"
#include "engine/save/SqliteStore.h"
#include "tests/save/SaveTestDir.h"

using namespace engine;

namespace {

// A few keys the way a game would describe them.
std::optional<SaveKeyRule> SmallGame(std::string_view key) {
    if (key == "coin") return SaveKeyRule{ValueKind::Int, 0, 999};
    if (key == "fillAmount") return SaveKeyRule{ValueKind::Float, 0, 1};
    if (key == "isReview") return SaveKeyRule{ValueKind::Bool, std::nullopt, std::nullopt};
    // No rule means the key is unknown to the game, and the command then stores it as given, as
    // the somethingElse case shows.
    return std::nullopt;
}

// Runs the command inside the test process on save.db in the test's folder, with both output
// streams captured.
class SaveCommand : public SaveTestDir {
protected:
    // Both streams are emptied first, so a check sees the output of the latest run alone. Without
    // rules, keys are not held to a kind or range.
    int Run(std::vector<std::string> args, const SaveKeyRules& rules = {}) {
        out_.str("");
        err_.str("");
        return RunSaveCommand(args, PathOf("save.db"), out_, err_, rules);
    }
    std::ostringstream out_;
    std::ostringstream err_;
};

}  // namespace

TEST_F(SaveCommand, BadArgumentsGiveOneLineAndCode2) {
    // The number cases fail for different reasons: "12x" has a tail, 3000000000 is above the int32
    // maximum of 2147483647, and 1e99 is beyond what a float can hold (about 3.4e38).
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
        for (const auto& a : args) joined += "[" + a + "]";
        SCOPED_TRACE(joined);
        EXPECT_EQ(Run(args), 2);
        std::string err = err_.str();
        EXPECT_FALSE(err.empty());
        // The first newline being the last character means exactly one line, and a finished one.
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
    // Rows come in byte order of their keys, digits before capitals before small letters, not in
    // the order they were set. Bools print as words, so the "0" given for Momo is listed as false.
    EXPECT_EQ(out_.str(),
              "3isReview bool true\n"
              "Momo bool false\n"
              "coin int -2147483648\n"
              "fillAmount float 0.1\n"
              "stage int 3\n");

    EXPECT_EQ(Run({"get", "fillAmount"}), 0);
    EXPECT_EQ(out_.str(), "float 0.1\n");
    // A missing key is code 1, apart from the 2 of malformed arguments, and stdout stays empty so
    // a script can't take a message for a value.
    EXPECT_EQ(Run({"get", "tesmSize"}), 1);
    EXPECT_TRUE(out_.str().empty());
    EXPECT_NE(err_.str().find("tesmSize"), std::string::npos);

    ASSERT_EQ(Run({"set", "stage", "float", "2.5"}), 0);
    EXPECT_EQ(Run({"get", "stage"}), 0);
    EXPECT_EQ(out_.str(), "float 2.5\n");
}

TEST_F(SaveCommand, SaveInUseGivesCode3) {
    OpenResult running = SqliteStore::Open(PathOf("save.db"));
    ASSERT_EQ(running.status, OpenStatus::Ok);
    EXPECT_EQ(Run({"set", "coin", "int", "5"}), 3);
    EXPECT_NE(err_.str().find("another running copy"), std::string::npos);
    // Frees the lock; with the store still open the next command would give 3 again and prove
    // nothing about the row.
    running.store.reset();
    EXPECT_EQ(Run({"get", "coin"}), 1);  // the refused command wrote nothing
}

TEST_F(SaveCommand, SetRefusesWhatTheGameWouldNotReadUnlessForced) {
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* says;  // part of the one error line
    };
    const Case cases[] = {
        {{"set", "coin", "float", "5"}, 2, "as int, so a float there"},
        {{"set", "coin", "int", "-1"}, 2, "0..999"},
        {{"set", "coin", "int", "1000"}, 2, "0..999"},
        {{"set", "fillAmount", "float", "1.5"}, 2, "0..1"},
        {{"set", "isReview", "int", "1"}, 2, "as bool, so an int there"},
        {{"set", "", "int", "5"}, 2, "empty"},
        {{"set", "", "int", "5", "--force"}, 2, "empty"},
        {{"list", "--force"}, 2, "--force"},
        {{"set", "coin", "int", "999"}, 0, ""},
        {{"set", "somethingElse", "float", "3"}, 0, ""},
        {{"set", "coin", "float", "5", "--force"}, 0, ""},
        {{"--force", "set", "fillAmount", "float", "7"}, 0, ""},
    };
    // The cases share one save and run in order, so later ones build on earlier rows: coin is
    // stored as int 999 and then replaced by the forced float 5. The final listing depends on this
    // order.
    for (const Case& c : cases) {
        std::string joined;
        for (const auto& a : c.args) joined += "[" + a + "]";
        SCOPED_TRACE(joined);
        EXPECT_EQ(Run(c.args, SmallGame), c.code);
        // On the accepted cases the error text is not looked at, which is why their says is empty.
        if (c.code == 2) {
            const std::string err = err_.str();
            EXPECT_NE(err.find(c.says), std::string::npos) << err;
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
        }
    }
    EXPECT_EQ(Run({"list"}, SmallGame), 0);
    // Three rows, all from accepted commands: a refused set that had still written something, such
    // as isReview or the empty key, would appear here.
    EXPECT_EQ(out_.str(), "coin float 5\nfillAmount float 7\nsomethingElse float 3\n");
}

TEST_F(SaveCommand, LookingAtASaveNeverChangesIt) {
    EXPECT_EQ(Run({"list"}), 0);  // no save yet: nothing listed, nothing made
    EXPECT_TRUE(out_.str().empty());
    EXPECT_EQ(Run({"get", "coin"}), 1);
    EXPECT_FALSE(std::filesystem::exists(PathOf("save.db")));

    const std::string junk = "coin=100\nstage=4\n";
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the command runs.
    std::ofstream(PathOf("save.db"), std::ios::binary) << junk;
    for (std::vector<std::string> args : {std::vector<std::string>{"list"}, {"get", "coin"}}) {
        // A damaged save is reported with code 1 and left in place, whereas SqliteStore::Open
        // would move it aside and start a fresh one.
        EXPECT_EQ(Run(args), 1);
        EXPECT_NE(err_.str().find("damaged"), std::string::npos) << err_.str();
        EXPECT_TRUE(out_.str().empty());
    }
    std::ifstream in(PathOf("save.db"), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), junk);
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir_)) files += e.is_regular_file();
    EXPECT_EQ(files, 1);  // nothing moved aside, no fresh save beside it
}
