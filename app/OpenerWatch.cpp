#include "app/OpenerWatch.h"

#include <algorithm>

#include "app/MessageBox.h"
#include "base/Log.h"
#include "ui/forms/Form.h"

namespace app {

OpenerWatch::OpenerWatch(skinner::Form& form) : form_(form), timer_(*this) {}

OpenerWatch::~OpenerWatch() = default;

void OpenerWatch::watch(skinner::ShellProcess opener, const std::u16string& what) {
    if (!opener.started()) return;
    openers_.push_back({std::move(opener), what});
    if (!timer_.is_active()) timer_.start(poll_seconds);
}

void OpenerWatch::on_timer(skinner::Timer&) {
    std::vector<std::pair<DWORD, std::u16string>> failed;
    std::erase_if(openers_, [&](const Opener& opener) {
        DWORD status = 0;
        if (!opener.process.has_ended(status)) return false;
        if (status != 0) failed.emplace_back(status, opener.what);
        return true;
    });
    // Restarted before any report: the report's box runs a loop of its own, in which the
    // timer goes on looking at the others.
    if (!openers_.empty()) timer_.start(poll_seconds);
    for (const auto& [status, what] : failed) {
        skinner::Log::instance() << u"ERROR: the opener of {" << what << u"} ended with status " << int(status) << u"\n";
        skinner::Form* front = skinner::Form::get_modal_form();
        tell_opener_failed(status, (front ? front : &form_)->get_hwnd(), *form_.get_properties());
    }
}

}  // namespace app
