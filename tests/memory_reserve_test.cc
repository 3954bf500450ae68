#include "base/memory_reserve.h"

#include <gtest/gtest.h>

#include <new>

namespace lpplot {
namespace {

// The handler is what operator new calls on a refusal: it must throw (a
// handler that returns would have operator new try again for ever), and
// only once with the reserve, since the reserve is gone after it.
TEST(MemoryReserveTest, TheHandlerGivesTheReserveBackOnceAndThrows) {
  ASSERT_TRUE(install_memory_reserve());
  const std::new_handler handler = std::get_new_handler();
  ASSERT_NE(handler, nullptr);
  EXPECT_THROW(handler(), std::bad_alloc);
  EXPECT_EQ(std::get_new_handler(), nullptr);

  // A new reserve can be set aside after the first is spent.
  ASSERT_TRUE(install_memory_reserve());
  ASSERT_NE(std::get_new_handler(), nullptr);
  EXPECT_THROW(std::get_new_handler()(), std::bad_alloc);
  EXPECT_EQ(std::get_new_handler(), nullptr);
}

}  // namespace
}  // namespace lpplot
