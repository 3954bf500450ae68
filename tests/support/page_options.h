// The four pages a plot can be drawn on, by name, for the case tables.
#ifndef LPPLOT_TESTS_SUPPORT_PAGE_OPTIONS_H_
#define LPPLOT_TESTS_SUPPORT_PAGE_OPTIONS_H_

#include "plot/page_kind.h"

namespace lpplot {

inline constexpr PageOptions kScreenPage{PageKind::kScreen, false};
inline constexpr PageOptions kScreenPageSwapped{PageKind::kScreen, true};
inline constexpr PageOptions kFilePage{PageKind::kFile, false};
inline constexpr PageOptions kFilePageSwapped{PageKind::kFile, true};

}  // namespace lpplot

#endif  // LPPLOT_TESTS_SUPPORT_PAGE_OPTIONS_H_
