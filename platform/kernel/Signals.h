#pragma once
// The host's signals that the platform takes over: only where the disposition is still the host's
// default, so that a signal the process was started with ignored (nohup) stays ignored and a
// handler of another's is kept. Caught rather than ignored, so that the programs started from here
// begin with the host's own dispositions.
namespace platform {

// Installs the handler (restarting interrupted calls) where `signal_number` is at its default;
// false where it is not.
bool catch_signal(int signal_number, void (*handler)(int));

// Gives a signal that catch_signal took over back to the disposition it had before; one it did
// not take (ignored, another's handler) is left as it is.
void give_back_signal(int signal_number);

// A write past the host's file-size limit (ulimit -f) sends SIGXFSZ, which would end the
// process: caught, the write fails with EFBIG instead, as on a full disk. Asked for as the
// process starts (HostFiles, which every writer links) and again by the paths that write a host
// file, so that it holds however the process was started.
void catch_file_size_signal();

}  // namespace platform
