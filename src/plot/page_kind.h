// The two pages a plot is printed on.
#ifndef LPPLOT_PLOT_PAGE_KIND_H_
#define LPPLOT_PLOT_PAGE_KIND_H_

namespace lpplot {

enum class PageKind {
  kScreen,  // 18 rows of 65 cells, for the console
  kFile,    // 51 rows of 109 cells, for the output file
};

}  // namespace lpplot

#endif  // LPPLOT_PLOT_PAGE_KIND_H_
