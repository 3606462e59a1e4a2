/*
 * Lets shared code call the marking unconditionally; here it never throws.
 */
#include "platform/files/internet_mark.h"

namespace accbridge::platform {

void markAsFromInternet(const NativeFile&) {}

}  // namespace accbridge::platform
