// The main of every test program. Cases that only hold on a Smartphone live in suites named
// "...OnSmartphone": the device is read once per process, so a Pocket PC run leaves them out
// (not as skipped) and a case of its own runs them in a child process started as a Smartphone.
//
// The runner (cmake/RunTestProgram.cmake) judges a program by more than its exit status, for
// a test that ends the process (exit(0), a signal's handler) ends it with any status: the file
// named by TEST_PREMATURE_EXIT_FILE is there from the start until every test has run, and the
// file named by VANTREL_TEST_FAILURE_RECORD gets a line for each failure.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

void leave_smartphone_suites_to_their_child() {
    const char* device = std::getenv("VANTREL_DEVICE");
    if (device != nullptr && std::string(device) == "smartphone") return;
    std::string filter = GTEST_FLAG_GET(filter);
    filter += filter.find('-') == std::string::npos ? "-" : ":";
    GTEST_FLAG_SET(filter, filter + "*OnSmartphone.*");
}

// The variable's value, taken out of the environment: test programs that a test starts (this
// one again, as a child) must not touch this run's files.
std::string take_from_environment(const char* name) {
    const char* value = std::getenv(name);
    std::string taken = value ? value : "";
    unsetenv(name);
    return taken;
}

// Appends "Suite.Test: file:line" for each failure of this process (not of a death test's
// child, which reports through its exit status).
class FailureRecord : public testing::EmptyTestEventListener {
public:
    explicit FailureRecord(std::string path) : path_(std::move(path)), process_(getpid()) {}

    // The test's name is kept here: asking gtest for it while it reports a result would wait
    // on its own lock.
    void OnTestStart(const testing::TestInfo& test) override {
        test_ = std::string(test.test_suite_name()) + "." + test.name();
    }
    void OnTestEnd(const testing::TestInfo&) override { test_ = "(outside a test)"; }

    void OnTestPartResult(const testing::TestPartResult& result) override {
        if (!result.failed() || getpid() != process_) return;
        std::ofstream record(path_, std::ios::app);
        record << test_ << ": " << (result.file_name() ? result.file_name() : "?") << ":" << result.line_number() << "\n";
    }

private:
    std::string path_;
    pid_t process_;
    std::string test_ = "(outside a test)";
};

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    leave_smartphone_suites_to_their_child();
    const std::string running = take_from_environment("TEST_PREMATURE_EXIT_FILE");
    const std::string failures = take_from_environment("VANTREL_TEST_FAILURE_RECORD");
    if (!failures.empty()) testing::UnitTest::GetInstance()->listeners().Append(new FailureRecord(failures));
    if (!running.empty() && !std::ofstream(running)) {
        std::fprintf(stderr, "cannot make %s\n", running.c_str());
        return 1;
    }
    const int status = RUN_ALL_TESTS();
    if (!running.empty()) std::remove(running.c_str());
    return status;
}
