// Object names by which the test helpers tell the toolkit's popups apart.
#pragma once

namespace tk {
inline constexpr const char *kMessagePopup = "dmmMessagePopup";
inline constexpr const char *kConfirmPopup = "dmmConfirmPopup";
inline constexpr const char *kFilePopup = "dmmFileSelectPopup";
}  // namespace tk
