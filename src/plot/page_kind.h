// The two pages a plot is printed on, and the choices of a plot's page.
#ifndef LPPLOT_PLOT_PAGE_KIND_H_
#define LPPLOT_PLOT_PAGE_KIND_H_

namespace lpplot {

enum class PageKind {
  kScreen,  // 18 rows of 65 cells, for the console
  kFile,    // 51 rows of 109 cells, for the output file
};

// What a plot's page is to be: which of the two pages, and which way the
// axes run on it.
struct PageOptions {
  PageKind kind = PageKind::kScreen;
  bool swap_axes = false;  // X runs up the page and Y across
};

}  // namespace lpplot

#endif  // LPPLOT_PLOT_PAGE_KIND_H_
