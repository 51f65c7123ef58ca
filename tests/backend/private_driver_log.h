// The driver's own log for a row run in a child process (tests/child_runs): the child
// takes a /tmp of its own (a mount namespace; what the old one held but the log folder is
// bound into it, so a build under /tmp still runs) and switches the driver's log on in the log
// folder there, so that the row reads what the driver logged, such as why it refused a
// job, while every other program on the machine sees no log folder and no log.
#pragma once

#include <string>

namespace private_driver_log {

// Call first in the child, while it has one thread. False, with why, when the child
// cannot have a /tmp of its own, or the driver's log folder is not under /tmp.
bool SwitchOn(std::string* why);

// What the driver wrote (it writes its log out when the driver is terminated: after
// sane_close).
std::string Read();

}  // namespace private_driver_log
