/*
 * Writes one error line, message then value, to the program's log.
 */
#include "audio/pipeline/AudioLog.h"

#include "base/Log.h"

namespace audio {

void log_error(const char* what, long value) {
    skinner::Log::instance() << "ERROR: " << what << value << "\n";
}

}  // namespace audio
