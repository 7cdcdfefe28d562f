#pragma once
// The host's file-size limit (ulimit -f): a write past it sends SIGXFSZ, which would end the
// process. Every path that writes a host file asks for this first, so that such a write fails
// with EFBIG instead, as on a full disk.
namespace platform {

// Catches SIGXFSZ where nothing else has claimed it; asked at every open that may write, so that
// it holds however the process was started. Caught rather than ignored, so that the programs
// started from here begin with the host's own disposition.
void catch_file_size_signal();

}  // namespace platform
