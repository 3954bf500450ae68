// Memory set aside for the moment an allocation is refused. Throwing
// std::bad_alloc takes memory of its own (the exception object), and so may
// the report and the closing that follow; when the address space is used
// up, the C++ run-time would find none and abort the program instead. The
// reserve is that memory: handed back at the first refusal, just before
// the std::bad_alloc is thrown.
#ifndef LPPLOT_BASE_MEMORY_RESERVE_H_
#define LPPLOT_BASE_MEMORY_RESERVE_H_

namespace lpplot {

// Sets the reserve aside and installs the new handler (std::set_new_handler)
// that, at the first refused allocation, frees the reserve, uninstalls
// itself and throws std::bad_alloc; a later refusal throws as operator new
// does without a handler. False, with nothing set aside or installed, when
// not even the reserve can be had. Called once, before anything else of the
// program takes memory; calling it again after a refusal sets a new reserve
// aside.
bool install_memory_reserve();

}  // namespace lpplot

#endif  // LPPLOT_BASE_MEMORY_RESERVE_H_
