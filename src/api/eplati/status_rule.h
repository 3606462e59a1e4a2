#pragma once

namespace accbridge::eplati {

// The bank-data service answers a request it carried out with 200 to 203.
// Any other status (204 included) is a failed request, whose body is not read.
constexpr bool isAccepted(int status) { return status >= 200 && status <= 203; }

}  // namespace accbridge::eplati
