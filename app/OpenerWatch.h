#pragma once
// The desktop's openers that Help and About's links started, watched until they end: one that
// ends with a failure status (xdg-open without a program for the page) is reported in a
// message box over the form in front, with its status, as a missing opener is at once.
#include <cstdint>
#include <string>
#include <vector>

#include "base/ActiveScheduler.h"
#include "base/FileSystem.h"

namespace skinner {
class Form;
}

namespace app {

class OpenerWatch : public skinner::TimerListener {
public:
    // How often a running opener is looked at.
    static constexpr double poll_seconds = 0.2;

    // The report shows over the form then in front, else over form, in form's language.
    explicit OpenerWatch(skinner::Form& form);
    ~OpenerWatch() override;
    OpenerWatch(const OpenerWatch&) = delete;
    OpenerWatch& operator=(const OpenerWatch&) = delete;

    // An opener started for what (a path or an address, for the log).
    void watch(skinner::ShellProcess opener, const std::u16string& what);
    size_t watched() const { return openers_.size(); }

    void on_timer(skinner::Timer& timer) override;

private:
    struct Opener {
        skinner::ShellProcess process;
        std::u16string what;
    };

    skinner::Form& form_;
    std::vector<Opener> openers_;
    skinner::Timer timer_;
};

}  // namespace app
