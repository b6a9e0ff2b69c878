#pragma once
// The run time's network-error flag: set when opening a file or taking a
// lock failed because another program or station holds it (sharing or lock
// violation), cleared by whoever starts a new attempt. One flag for the
// process, read and written on the user-interface thread.

namespace platform::runtime {

bool NetErr();
void SetNetErr(bool failed);

}  // namespace platform::runtime
