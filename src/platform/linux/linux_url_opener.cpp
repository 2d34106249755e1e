// The Linux backend of the URL opener: the freedesktop.org opener.
#include "platform/url_opener.h"

namespace rdk {

const char* url_opener_program() { return "xdg-open"; }

}  // namespace rdk
