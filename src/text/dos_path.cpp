/*
 * Rewrites a path into one shared buffer, so each call overwrites the result of the call before
 * it.
 */
#include "rig/text/dos_path.h"


namespace rig {

char dos_path_buffer[DOS_PATH_SIZE];

char* to_dos_path(const char* text) {
    for (uint16_t i = 0; i < DOS_PATH_SIZE; ++i) {
        const char c = text[i];
        dos_path_buffer[i] = c == '/' ? '\\' : c;
        if (c == '\0') return dos_path_buffer;
    }
    dos_path_buffer[0] = '\0';
    return dos_path_buffer;
}

}  // namespace rig
