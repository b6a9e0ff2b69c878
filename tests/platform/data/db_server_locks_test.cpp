// Locks of DBSERVER: the default concurrency control between two servers on
// one table, concurrency control off, explicit locks and the selection lock.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/data/db_server.h"
#include "platform/runtime/recovery.h"
#include "tests/platform/data/data_test_util.h"

namespace data = platform::data;
namespace dbf = platform::dbf;
namespace rt = platform::runtime;

namespace {

class DbServerLockTest : public datatest::DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    dbftest::MakeAreaTable(path, 5);
    first = std::make_shared<data::DBSERVER>(rt::Value(path), rt::Value(true));
    second = std::make_shared<data::DBSERVER>(rt::Value(path), rt::Value(true));
    ASSERT_TRUE(first->Used());
    ASSERT_TRUE(second->Used());
  }

  // Whether the second server can lock a record right now (it lets go at
  // once).
  bool SecondCanLock(std::uint32_t recno) {
    if (!second->RLock(recno)) return false;
    second->Unlock(recno);
    return true;
  }

  std::shared_ptr<data::DBSERVER> first, second;
};

std::string Name(data::DBSERVER& server) { return rt::Value(server.FieldGet("NAME")).AsString(); }

}  // namespace

TEST_F(DbServerLockTest, ASecondServerCannotChangeARecordTheFirstIsEditingUntilItCommits) {
  ASSERT_FALSE(first->FieldPut("NAME", rt::Value("Erster")).IsNil());
  ASSERT_TRUE(second->GoTo(1));
  rt::SetNetErr(false);
  EXPECT_TRUE(second->FieldPut("NAME", rt::Value("Zweiter")).IsNil());
  EXPECT_TRUE(rt::NetErr());
  ASSERT_NE(second->Status(), nullptr);
  EXPECT_EQ(second->Status()->NameSym(), rt::Symbol("LOCKFAILED"));
  EXPECT_FALSE(second->Delete());
  // Another record is free.
  ASSERT_TRUE(second->GoTo(2));
  EXPECT_FALSE(second->FieldPut("NAME", rt::Value("Zwei")).IsNil());
  ASSERT_TRUE(second->Commit());

  ASSERT_TRUE(first->Commit());
  ASSERT_TRUE(second->GoTo(1));
  EXPECT_EQ(Name(*second), "Erster    ");
  EXPECT_FALSE(second->FieldPut("NAME", rt::Value("Zweiter")).IsNil());
  EXPECT_EQ(second->Status(), nullptr);
  // Now the first one waits for the second.
  EXPECT_TRUE(first->FieldPut("NAME", rt::Value("Wieder")).IsNil());
  ASSERT_TRUE(second->Commit());
  ASSERT_TRUE(first->Refresh());
  EXPECT_EQ(Name(*first), "Zweiter   ");
  ASSERT_TRUE(first->GoTo(2));
  EXPECT_EQ(Name(*first), "Zwei      ");
}

TEST_F(DbServerLockTest, LeavingTheRecordReleasesItsLockButARefusedMoveKeepsIt) {
  auto client = std::make_shared<datatest::RecordingClient>();
  first->RegisterClient(client);
  ASSERT_FALSE(first->FieldPut("NAME", rt::Value("Erster")).IsNil());
  client->allowMove = false;
  EXPECT_FALSE(first->Skip());
  EXPECT_FALSE(SecondCanLock(1));
  client->allowMove = true;
  ASSERT_TRUE(first->Skip());
  EXPECT_TRUE(SecondCanLock(1));
  // The change was written when the record was left.
  ASSERT_TRUE(second->GoTo(1));
  EXPECT_EQ(Name(*second), "Erster    ");
}

TEST_F(DbServerLockTest, AnAppendedRecordIsLockedUntilCommitted) {
  ASSERT_TRUE(first->Append());
  const std::uint32_t recno = first->RecNo();
  EXPECT_EQ(recno, 6u);
  EXPECT_FALSE(SecondCanLock(recno));
  ASSERT_FALSE(first->FieldPut("NAME", rt::Value("Neu")).IsNil());
  ASSERT_TRUE(first->Commit());
  EXPECT_TRUE(SecondCanLock(recno));
}

TEST_F(DbServerLockTest, ExplicitLocksStayAcrossCommitsAndMoves) {
  ASSERT_TRUE(first->RLock(3));
  ASSERT_TRUE(first->GoTo(3));
  ASSERT_FALSE(first->FieldPut("NAME", rt::Value("Gesperrt")).IsNil());
  ASSERT_TRUE(first->Commit());
  ASSERT_TRUE(first->GoTop());
  EXPECT_FALSE(SecondCanLock(3));
  ASSERT_TRUE(first->Unlock(3));
  EXPECT_TRUE(SecondCanLock(3));

  // RLock without a number takes the current record and lets the rest go.
  ASSERT_TRUE(first->RLock(4));
  ASSERT_TRUE(first->RLock());
  EXPECT_TRUE(SecondCanLock(4));
  EXPECT_FALSE(SecondCanLock(1));
  // A refused lock says why.
  ASSERT_TRUE(second->GoTo(1));
  EXPECT_FALSE(second->RLock());
  EXPECT_EQ(second->Status()->NameSym(), rt::Symbol("LOCKFAILED"));
  EXPECT_FALSE(second->FLock());
  first->Unlock();
  EXPECT_TRUE(second->FLock());
  // Under the other's file lock no record can be changed.
  EXPECT_TRUE(first->FieldPut("NAME", rt::Value("X")).IsNil());
}

TEST_F(DbServerLockTest, WithoutConcurrencyControlNothingIsLockedForTheCaller) {
  ASSERT_TRUE(first->SetConcurrencyControl(data::kCcNone));
  EXPECT_FALSE(first->SetConcurrencyControl(3));
  EXPECT_EQ(first->ConcurrencyControl(), data::kCcNone);
  // In shared use a record must be locked before it is changed.
  EXPECT_THROW(first->FieldPut("NAME", rt::Value("Ohne")), rt::RuntimeError);
  EXPECT_FALSE(first->Delete());
  ASSERT_TRUE(first->RLock());
  ASSERT_FALSE(first->FieldPut("NAME", rt::Value("Mit")).IsNil());
  ASSERT_TRUE(first->Commit());
  ASSERT_TRUE(first->Skip());
  // Neither the commit nor the move let go of the lock.
  EXPECT_FALSE(SecondCanLock(1));
  first->Unlock();
  EXPECT_TRUE(SecondCanLock(1));
  // An appended record stays locked after its commit too.
  ASSERT_TRUE(first->Append());
  ASSERT_TRUE(first->Commit());
  EXPECT_FALSE(SecondCanLock(6));
}

TEST_F(DbServerLockTest, TheSelectionWithoutAFilterIsTheWholeFile) {
  ASSERT_TRUE(first->GoTo(4));
  ASSERT_TRUE(first->LockSelection());
  EXPECT_EQ(first->RecNo(), 4u);
  for (std::uint32_t recno = 1; recno <= 5; ++recno) EXPECT_FALSE(SecondCanLock(recno)) << recno;
  EXPECT_FALSE(second->Append());
  EXPECT_EQ(second->Status()->NameSym(), rt::Symbol("APPENDFAILED"));
  first->Unlock();
  ASSERT_TRUE(second->RLock(2));
  EXPECT_FALSE(first->LockSelection());
}

TEST_F(DbServerLockTest, TheSelectionWithAFilterLocksEachVisibleRecordOrNone) {
  ASSERT_TRUE(first->SetFilter(rt::Value("ID >= 2 .AND. ID <= 4")));
  ASSERT_TRUE(first->GoTo(5));
  ASSERT_TRUE(first->LockSelection());
  EXPECT_EQ(first->RecNo(), 5u);
  EXPECT_TRUE(SecondCanLock(1));
  EXPECT_FALSE(SecondCanLock(2));
  EXPECT_FALSE(SecondCanLock(4));
  EXPECT_TRUE(SecondCanLock(5));
  first->Unlock();

  // One record held elsewhere: nothing stays locked, the first server
  // included what it held before.
  ASSERT_TRUE(first->RLock(1));
  ASSERT_TRUE(second->RLock(3));
  rt::SetNetErr(false);
  EXPECT_FALSE(first->LockSelection());
  EXPECT_TRUE(rt::NetErr());
  EXPECT_EQ(first->Status()->NameSym(), rt::Symbol("LOCKFAILED"));
  EXPECT_EQ(first->RecNo(), 5u);
  second->Unlock();
  for (std::uint32_t recno = 1; recno <= 5; ++recno) EXPECT_TRUE(SecondCanLock(recno)) << recno;
}

TEST_F(DbServerLockTest, ARefusedAppendSaysSoAndStaysWhereItWas) {
  ASSERT_TRUE(second->FLock());
  ASSERT_TRUE(first->GoTo(2));
  rt::SetNetErr(false);
  EXPECT_FALSE(first->Append());
  EXPECT_TRUE(rt::NetErr());
  EXPECT_EQ(first->RecNo(), 2u);
  EXPECT_EQ(first->LastRec(), 5u);
}
