// The controlling order of the current work area: setting it, asking for
// it, and counting the open orders, also at the limit of 25 and under the
// driver that answers none.
#include "library/data/order_queries.h"

#include <gtest/gtest.h>

#include "tests/library/data/data_fixture.h"

namespace {

using datatest::DataAccessTest;
namespace dbf = platform::dbf;
namespace tl = tessaral;

// Twenty-six one-order bags, o1 to o26, keyed on ID when odd and on NAME when even, so the limit
// of 25 can be passed by one.
class OrderQueriesTest : public DataAccessTest {
 protected:
  OrderQueriesTest() {
    MakeTable(win("kunden.dbf"), 3);
    dbf::WorkAreas areas;
    EXPECT_TRUE(areas.Use(win("kunden.dbf")));
    for (int i = 1; i <= 26; ++i) {
      dbf::OrderCreation creation;
      creation.bag = win("o" + std::to_string(i));
      creation.keyExpression = i % 2 == 0 ? "NAME" : "ID";
      EXPECT_TRUE(areas.CurrentArea().OrderCreate(creation));
    }
  }

  // The table in the current area with the first `orders` index files.
  dbf::WorkArea& Open(int orders, const std::string& driver = {}) {
    // Closing everything first makes each case start from a fresh open of the table in the current
    // area.
    dbf::Areas().CloseAll();
    dbf::UseOptions options;
    options.driver = driver;
    EXPECT_TRUE(dbf::Areas().Use(win("kunden.dbf"), options));
    dbf::WorkArea& area = dbf::Areas().CurrentArea();
    for (int i = 1; i <= orders; ++i) EXPECT_TRUE(area.OrderListAdd(win("o" + std::to_string(i))));
    return area;
  }
};

TEST_F(OrderQueriesTest, TheCountRunsFromTheControllingOrderUpToTwentyFive) {
  struct Case {
    int orders;
    std::size_t controlling;
    std::size_t count;
  };
  const Case cases[] = {
      {3, 1, 3}, {3, 2, 2}, {3, 0, 3}, {0, 0, 0}, {1, 1, 1}, {25, 1, 25}, {26, 1, 0}, {26, 2, 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.orders) + " orders, " + std::to_string(c.controlling) + " controlling");
    dbf::WorkArea& area = Open(c.orders);
    ASSERT_TRUE(area.SetOrder(c.controlling));
    EXPECT_EQ(tl::sy_NtxCount(), c.count);
    EXPECT_EQ(tl::sy_FileOrder(), c.controlling);
  }
}

TEST_F(OrderQueriesTest, SettingAnOrderTellsWhetherItNowControls) {
  dbf::WorkArea& area = Open(3);
  EXPECT_TRUE(tl::sy_dbsetorder(2));
  EXPECT_EQ(area.OrderNumber(), 2u);
  // Only three orders are open, so order 4 is refused.
  EXPECT_FALSE(tl::sy_dbsetorder(4));
  EXPECT_EQ(area.OrderNumber(), 2u) << "an order that is not open changes nothing";
  EXPECT_TRUE(tl::sy_dbsetorder(0));
  EXPECT_EQ(tl::sy_FileOrder(), 0u);

  dbf::Areas().Select(0);
  // In area 0, where the test opened nothing, setting an order fails and both queries give 0.
  EXPECT_FALSE(tl::sy_dbsetorder(0));
  EXPECT_EQ(tl::sy_FileOrder(), 0u);
  EXPECT_EQ(tl::sy_NtxCount(), 0u);
}

TEST_F(OrderQueriesTest, TheDriverDbfntxaxAnswersNoOrders) {
  dbf::WorkArea& area = Open(3, "DBFNTXAX");
  // The area does have order 1 controlling, but under this driver both queries answer 0, while
  // setting an order still reports success.
  ASSERT_EQ(area.OrderNumber(), 1u);
  EXPECT_EQ(tl::sy_FileOrder(), 0u);
  EXPECT_EQ(tl::sy_NtxCount(), 0u);
  EXPECT_TRUE(tl::sy_dbsetorder(2));
}

}  // namespace
