/*
 * Checks the component model. Components that refer to each other get free notifications. Owners
 * destroy their children and pass insert and remove notices to the rest. Names must be unique
 * identifiers, and ownership can move. Persistent objects copy through Assign and AssignTo, and As
 * casts with a check. Two helper components carry the checks. TWatcher keeps a pointer to a target
 * and registers for its free notification, so the pointer is cleared when the target goes. TLogged
 * appends its name to a shared log on destruction, so tests can read the destruction order.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/Classes.h"

namespace {

using vcl::TComponent;
using vcl::TOperation;

// A component that refers to another one and records what it is told.
class TWatcher : public TComponent {
 public:
  using TComponent::TComponent;
  VCL_CLASS_NAME(TWatcher)

  void SetTarget(TComponent* target) {
    target_ = target;
    // Registering makes the target call this watcher's Notification with opRemove when the target
    // is destroyed. A null target registers nothing.
    if (target != nullptr) target->FreeNotification(this);
  }
  TComponent* Target() const { return target_; }
  void Notification(TComponent* c, TOperation op) override {
    TComponent::Notification(c, op);
    if (op == vcl::opRemove) {
      // The name is copied now because c is being destroyed; a kept pointer would dangle.
      removed.push_back(c->Name());
      if (c == target_) target_ = nullptr;
    } else {
      // Insert pointers are only compared later, never dereferenced.
      inserted.push_back(c);
    }
  }

  std::vector<std::string> removed;
  std::vector<TComponent*> inserted;

 private:
  TComponent* target_ = nullptr;
};

// Records destruction order into a shared log.
class TLogged : public TComponent {
 public:
  TLogged(TComponent* owner, std::string name, std::vector<std::string>* log) : TComponent(owner), log_(log) {
    SetName(name);
  }
  // This runs before the base destructor, so the log shows the order in which the derived
  // destructors run.
  ~TLogged() override { log_->push_back(Name()); }

 private:
  // The log is not owned; each test declares the vector before the owner so it outlives every
  // TLogged.
  std::vector<std::string>* log_;
};

TEST(ComponentTest, FreeNotificationClearsReferenceWhenTargetIsDestroyed) {
  TWatcher watcher(nullptr);
  auto target = std::make_unique<TComponent>(nullptr);
  target->SetName("Table1");
  watcher.SetTarget(target.get());
  // Destroying the target sends opRemove to the watcher, which clears target_ and records
  // "Table1".
  target.reset();
  EXPECT_EQ(watcher.Target(), nullptr);
  EXPECT_EQ(watcher.removed, std::vector<std::string>{"Table1"});
}

TEST(ComponentTest, WatcherDestroyedFirstIsForgottenByTarget) {
  TComponent target(nullptr);
  {
    TWatcher watcher(nullptr);
    // The watcher is destroyed at the end of this block, before the target, so it must have left
    // the target's notification list.
    watcher.SetTarget(&target);
  }
  // Destroying the target now must not call into the destroyed watcher (ASan
  // reports a use after free if it does).
  SUCCEED();
}

TEST(ComponentTest, RemoveFreeNotificationStopsTheCall) {
  TWatcher watcher(nullptr);
  auto target = std::make_unique<TComponent>(nullptr);
  watcher.SetTarget(target.get());
  // The target forgets the watcher, so its destruction sends nothing and removed stays empty.
  target->RemoveFreeNotification(&watcher);
  target.reset();
  EXPECT_TRUE(watcher.removed.empty());
}

TEST(ComponentTest, OwnerDeletesChildrenLastFirstAndNotifiesWatchers) {
  std::vector<std::string> log;
  // Declared before the owner's block, so it outlives the owner and hears B go.
  TWatcher outside(nullptr);
  {
    TComponent owner(nullptr);
    new TLogged(&owner, "A", &log);
    auto* b = new TLogged(&owner, "B", &log);
    new TLogged(&owner, "C", &log);
    outside.SetTarget(b);
    EXPECT_EQ(owner.ComponentCount(), 3);
    EXPECT_EQ(b->Owner(), &owner);
    // ComponentIndex counts from 0 in creation order, so B, the second child, is at 1.
    EXPECT_EQ(b->ComponentIndex(), 1);
  }
  // The owner deletes its children last first: C, then B, then A.
  EXPECT_EQ(log, (std::vector<std::string>{"C", "B", "A"}));
  EXPECT_EQ(outside.Target(), nullptr);
  EXPECT_EQ(outside.removed, std::vector<std::string>{"B"});
}

TEST(ComponentTest, SiblingsHearOfEachOtherThroughTheOwner) {
  TComponent owner(nullptr);
  auto* watcher = new TWatcher(&owner);
  auto* sibling = new TComponent(&owner);
  sibling->SetName("Sibling");
  // No registration is needed for this: the owner passes opInsert to each of its other components.
  EXPECT_EQ(watcher->inserted.back(), sibling);  // opInsert passed on by the owner
  watcher->SetTarget(sibling);
  delete sibling;  // leaves the owner, which tells its other components
  EXPECT_EQ(watcher->Target(), nullptr);
  EXPECT_EQ(watcher->removed, std::vector<std::string>{"Sibling"});
  // The deleted sibling has left the owner's list, so only the watcher remains.
  EXPECT_EQ(owner.ComponentCount(), 1);
}

TEST(ComponentTest, DeletingAChildEarlyLeavesTheOwnersList) {
  std::vector<std::string> log;
  TComponent owner(nullptr);
  auto* a = new TLogged(&owner, "A", &log);
  new TLogged(&owner, "B", &log);
  // Deleting a child directly takes it out of the owner's list, so the owner will not delete it a
  // second time.
  delete a;
  ASSERT_EQ(owner.ComponentCount(), 1);
  EXPECT_EQ(owner.Components(0)->Name(), "B");
  EXPECT_THROW(owner.Components(1), vcl::EListError);
}

TEST(ComponentTest, NamesAreIdentifiersUniqueWithinTheOwner) {
  TComponent owner(nullptr);
  auto* a = new TComponent(&owner);
  auto* b = new TComponent(&owner);
  a->SetName("Grid1");
  // FindComponent ignores case.
  EXPECT_EQ(owner.FindComponent("GRID1"), a);
  EXPECT_EQ(owner.FindComponent("Grid2"), nullptr);
  try {
    // The duplicate check also ignores case, and a rejected name leaves the old, empty name in
    // place.
    b->SetName("grid1");
    FAIL() << "duplicate name accepted";
  } catch (const vcl::EComponentError& e) {
    EXPECT_EQ(e.Message(), "A component named grid1 already exists");
    EXPECT_STREQ(e.ClassName(), "EComponentError");
  }
  try {
    b->SetName("1st grid");
    FAIL() << "invalid name accepted";
  } catch (const vcl::EComponentError& e) {
    EXPECT_EQ(e.Message(), "'1st grid' is not a valid component name");
  }
  EXPECT_EQ(b->Name(), "");
  // A leading underscore and later digits are valid, whereas a leading digit or a space is not.
  b->SetName("_Grid_2");
  EXPECT_EQ(b->Name(), "_Grid_2");
}

TEST(ComponentTest, InsertComponentMovesOwnership) {
  TComponent first(nullptr), second(nullptr);
  auto* c = new TComponent(&first);
  // Inserting into a new owner first removes c from its old owner's list.
  second.InsertComponent(c);
  EXPECT_EQ(c->Owner(), &second);
  EXPECT_EQ(first.ComponentCount(), 0);
  EXPECT_EQ(second.ComponentCount(), 1);
  second.RemoveComponent(c);
  EXPECT_EQ(c->Owner(), nullptr);
  // After RemoveComponent no owner will delete c, so the test must.
  delete c;
}

// ---- Assign ----------------------------------------------------------------------

class TPoint : public vcl::TPersistent {
 public:
  VCL_CLASS_NAME(TPoint)
  int X = 0, Y = 0;
  void Assign(const vcl::TPersistent& source) override {
    if (const auto* p = dynamic_cast<const TPoint*>(&source)) {
      X = p->X;
      Y = p->Y;
      return;
    }
    // Any source other than a TPoint goes to the base, which lets the source try its AssignTo, as
    // the TPair case shows.
    TPersistent::Assign(source);
  }
};

// Knows how to copy itself into a TPoint (AssignTo), not the other way round.
class TPair : public vcl::TPersistent {
 public:
  VCL_CLASS_NAME(TPair)
  int A = 0, B = 0;

 protected:
  void AssignTo(vcl::TPersistent& dest) const override {
    if (auto* p = dynamic_cast<TPoint*>(&dest)) {
      p->X = A;
      p->Y = B;
      return;
    }
    // The base raises EConvertError naming the source class first, then the destination.
    TPersistent::AssignTo(dest);
  }
};

TEST(PersistentTest, AssignCopiesAndFallsBackToAssignTo) {
  TPoint p, q;
  p.X = 3;
  p.Y = 4;
  q.Assign(p);
  EXPECT_EQ(q.X, 3);
  EXPECT_EQ(q.Y, 4);
  TPair pair;
  pair.A = 7;
  pair.B = 8;
  q.Assign(pair);  // TPoint does not know TPair: TPair::AssignTo does it
  EXPECT_EQ(q.X, 7);
  EXPECT_EQ(q.Y, 8);
}

TEST(PersistentTest, CannotAssignRaisesConvertErrorNamingBothClasses) {
  TPoint p;
  TPair pair;
  try {
    // TPair has no Assign of its own, and TPoint's AssignTo is the base one, so neither side
    // copies and the error is raised.
    pair.Assign(p);
    FAIL() << "no error";
  } catch (const vcl::EConvertError& e) {
    EXPECT_EQ(e.Message(), "Cannot assign a TPoint to a TPair");
    EXPECT_STREQ(e.ClassName(), "EConvertError");
  }
  vcl::TComponent c(nullptr);
  try {
    c.Assign(p);
    FAIL() << "no error";
  } catch (const rtl::Exception& e) {
    EXPECT_EQ(e.Message(), "Cannot assign a TPoint to a TComponent");
  }
}

TEST(PersistentTest, AsChecksTheClass) {
  TPoint p;
  vcl::TObject* obj = &p;
  // As returns the same pointer for a matching class and null for null, and throws EInvalidCast
  // otherwise.
  EXPECT_EQ(vcl::As<TPoint>(obj), &p);
  EXPECT_EQ(vcl::As<TPoint>(static_cast<vcl::TObject*>(nullptr)), nullptr);
  try {
    vcl::As<TPair>(obj);
    FAIL() << "no error";
  } catch (const vcl::EInvalidCast& e) {
    EXPECT_EQ(e.Message(), "Invalid class typecast");
  }
}

}  // namespace
