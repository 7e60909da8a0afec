/*
 * Tests the pointer list, its locked wrapper for threads, and the string list. The pointer list
 * tests cover bounds errors and their messages, notifications, sorting and locking that a thread
 * can re-enter. The string list tests cover splitting text into lines, search that ignores case,
 * sorted lists, duplicates, change events and Assign. Values and Joined turn a list into something
 * a test can compare. TOwningList and TLoggingStrings override virtual hooks to log what the base
 * classes call, so tests can check the order and number of those calls, not only the final
 * contents.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/rtl/classes.h"
#include "platform/rtl/exceptions.h"

using namespace plat;
using namespace std::string_literals;

namespace {

// A list that owns heap-allocated ints, as the libraries' owning lists do,
// and logs what Notify told it.
class TOwningList : public TList {
 public:
  // Clears here, while the object is still a TOwningList, so each removal reaches this Notify and
  // frees its int; a virtual call made from the TList destructor would not reach it.
  ~TOwningList() override { Clear(); }
  std::string log;

 protected:
  void Notify(void* Item, TListNotification Action) override {
    // Tag is indexed by the notification value; the expected log "-3 x1 " shows that Remove
    // reports "-" and Extract reports "x".
    const char* Tag[] = {"+", "x", "-"};
    log.append(Tag[Action]).append(std::to_string(*static_cast<int*>(Item))).append(" ");
    // Only a deletion frees the int; an extracted item goes back to the caller, who must delete
    // it, as the test does with Kept.
    if (Action == lnDeleted) delete static_cast<int*>(Item);
  }
};

// Nil slots read as 0, so the tests can see slots made by SetCount and Insert(nullptr).
std::vector<int> Values(const TList& List) {
  std::vector<int> v;
  for (int32_t i = 0; i < List.GetCount(); ++i)
    v.push_back(List[i] ? *static_cast<int*>(List[i]) : 0);
  return v;
}

std::string Joined(const TStrings& s) {
  std::string Out;
  for (int32_t i = 0; i < s.GetCount(); ++i) {
    if (i > 0) Out += '|';
    Out += s[i];
  }
  return Out;
}

}  // namespace

// Each bad call must throw EListError naming the bad index and leave the three items alone; on an
// empty list First reports index 0 and Last reports -1, which is Count - 1.
TEST(Lists, IndexErrors) {
  TList List;
  int a = 1, b = 2, c = 3;
  List.Add(&a);
  List.Add(&b);
  List.Add(&c);
  struct Case {
    const char* name;
    std::function<void()> op;
    const char* message;
  };
  const Case Cases[] = {
      {"Get(-1)", [&] { List.Get(-1); }, "List index out of bounds (-1)"},
      {"Get(3)", [&] { List.Get(3); }, "List index out of bounds (3)"},
      {"Put(3)", [&] { List.Put(3, &a); }, "List index out of bounds (3)"},
      {"Insert(4)", [&] { List.Insert(4, &a); }, "List index out of bounds (4)"},
      {"Insert(-1)", [&] { List.Insert(-1, &a); }, "List index out of bounds (-1)"},
      {"Delete(3)", [&] { List.Delete(3); }, "List index out of bounds (3)"},
      {"Move(0, 3)", [&] { List.Move(0, 3); }, "List index out of bounds (3)"},
      {"Move(5, 0)", [&] { List.Move(5, 0); }, "List index out of bounds (5)"},
      {"Exchange(0, -2)", [&] { List.Exchange(0, -2); }, "List index out of bounds (-2)"},
      {"SetCount(-1)", [&] { List.SetCount(-1); }, "List count out of bounds (-1)"},
      {"SetCapacity(2)", [&] { List.SetCapacity(2); }, "List capacity out of bounds (2)"},
      {"First of empty", [&] { TList().First(); }, "List index out of bounds (0)"},
      {"Last of empty", [&] { TList().Last(); }, "List index out of bounds (-1)"},
  };
  // A call that returns normally is recorded as a failure, and the loop goes on with the next
  // case.
  for (const Case& k : Cases) {
    try {
      k.op();
      ADD_FAILURE() << k.name << ": no exception";
    } catch (const EListError& e) {
      EXPECT_EQ(e.Message, k.message) << k.name;
    }
  }
  // Nothing changed on the way.
  EXPECT_EQ(List.GetCount(), 3);
  EXPECT_EQ(List[0], &a);
  EXPECT_EQ(List[2], &c);
}

TEST(Lists, EditingNotifiesAndFreesOwnedItems) {
  TOwningList List;
  for (int i = 1; i <= 5; ++i) List.Add(new int(i));
  List.Move(0, 3);  // 2 3 4 1 5
  EXPECT_EQ(Values(List), (std::vector<int>{2, 3, 4, 1, 5}));
  List.Move(4, 1);  // 2 5 3 4 1
  // Swaps the first and last slots of 2 5 3 4 1.
  List.Exchange(0, 4);
  EXPECT_EQ(Values(List), (std::vector<int>{1, 5, 3, 4, 2}));
  // Cleared so the check below sees only what Remove and Extract report.
  List.log.clear();

  void* Three = List[2];
  EXPECT_EQ(List.Remove(Three), 2);  // the former index
  EXPECT_EQ(List.Remove(Three), -1);
  int* Kept = static_cast<int*>(List[0]);
  // Extract hands the pointer back without freeing it; a second call finds nothing and returns
  // nullptr.
  EXPECT_EQ(List.Extract(Kept), Kept);
  EXPECT_EQ(List.Extract(Kept), nullptr);
  EXPECT_EQ(List.log, "-3 x1 ");
  delete Kept;

  List.Put(0, new int(9));  // replaces and frees 5
  List.SetCount(4);         // a nil slot at the end
  // The list is now 9 4 2 nil; inserting nil at index 1 gives 9 nil 4 2 nil, and Pack then drops
  // both nils.
  List.Insert(1, nullptr);
  EXPECT_EQ(Values(List), (std::vector<int>{9, 0, 4, 2, 0}));
  List.Pack();
  EXPECT_EQ(Values(List), (std::vector<int>{9, 4, 2}));
  List.Sort([](void* x, void* y) { return *static_cast<int*>(x) - *static_cast<int*>(y); });
  EXPECT_EQ(Values(List), (std::vector<int>{2, 4, 9}));
  List.SetCapacity(100);
  EXPECT_GE(List.GetCapacity(), 100);
  // Capacity may shrink to the count of 3 but not below it, as the SetCapacity(2) case in
  // IndexErrors shows.
  List.SetCapacity(3);
  EXPECT_EQ(List.GetCapacity(), 3);
  // Dropping slots notifies their deletion, so this Notify frees 4 and 9.
  List.SetCount(1);  // frees 4 and 9 (the leak checker watches)
  EXPECT_EQ(Values(List), (std::vector<int>{2}));
}

// A compare that returns a random -1, 0 or 1 breaks every ordering rule; Sort must still end with
// the same 2000 pointers, none lost or repeated. The fixed seed makes a failure repeatable.
TEST(Lists, SortSurvivesAnInconsistentCompare) {
  TList List;
  std::vector<int> Numbers(2000);
  for (int i = 0; i < 2000; ++i) Numbers[i] = i;
  for (int& v : Numbers) List.Add(&v);
  std::mt19937 Rng(7);
  List.Sort([&Rng](void*, void*) { return static_cast<int>(Rng() % 3) - 1; });
  std::vector<int> Seen = Values(List);
  std::sort(Seen.begin(), Seen.end());
  EXPECT_EQ(Seen, Numbers);
}

// The holding thread may lock again, and Remove locks inside; another thread's LockList waits
// until every one of those locks is released. Add skips a pointer already present by default,
// throws under dupError and stores it again under dupAccept.
TEST(ThreadsLists, ThreadListLocksAgainOnItsThreadWhileAnotherWaits) {
  TThreadList Shared;
  int a = 1, b = 2;
  Shared.Add(&a);
  Shared.Add(&a);  // ignored: already there
  EXPECT_EQ(Shared.LockList()->GetCount(), 1);
  Shared.UnlockList();

  // Trying tells the main thread the other thread is about to lock; Inside shows whether it got
  // past LockList.
  std::atomic<bool> Trying{false}, Inside{false};
  TList* Outer = Shared.LockList();
  std::thread Other([&] {
    Trying = true;
    TList* l = Shared.LockList();
    Inside = true;
    l->Add(&b);
    Shared.UnlockList();
  });
  while (!Trying) std::this_thread::yield();
  // The holder takes the lock again, as clean-up code it calls does.
  TList* Inner = Shared.LockList();
  EXPECT_EQ(Inner, Outer);
  Shared.Remove(&a);  // takes the lock a third time
  // Gives the other thread time to get in, which it would if the lock were free.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(Inside);
  Shared.UnlockList();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(Inside);  // still held once
  // Remove has taken a out, and the other thread has not yet added b.
  EXPECT_EQ(Outer->GetCount(), 0);
  // Last release: only now can the other thread lock, add b and finish, so join returns.
  Shared.UnlockList();
  Other.join();
  EXPECT_TRUE(Inside);
  TList* l = Shared.LockList();
  EXPECT_EQ(l->GetCount(), 1);
  EXPECT_EQ(l->Get(0), &b);
  Shared.UnlockList();

  Shared.SetDuplicates(dupError);
  EXPECT_THROW(Shared.Add(&b), EListError);
  Shared.SetDuplicates(dupAccept);
  Shared.Add(&b);
  EXPECT_EQ(Shared.LockList()->GetCount(), 2);
  Shared.UnlockList();
}

// SetText ends a line at CR LF, a lone LF or a lone CR; a final break adds no empty line, so
// "\r\n" gives one empty line. Bytes outside ASCII, NUL included, pass through. GetText ends every
// line, the last one too, with CR LF.
TEST(StringLists, TextSplitsAtEveryKindOfBreak) {
  struct Case {
    std::string text;
    std::string lines;  // joined with "|"
    int32_t count;
  };
  const Case Cases[] = {
      {"", "", 0},
      {"one", "one", 1},
      {"one\r\ntwo\r\n", "one|two", 2},
      {"one\ntwo", "one|two", 2},
      {"one\rtwo\r", "one|two", 2},
      {"a\r\n\r\nb", "a||b", 3},
      {"a\n\rb", "a||b", 3},  // LF then CR: two breaks
      {"\r\n", "", 1},
      {"a\r\n\r\n", "a|", 2},
      {"bytes\xff\x80\0kept"s, "bytes\xff\x80\0kept"s, 1},
  };
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.text);
    TStringList List;
    List.SetText(c.text);
    EXPECT_EQ(List.GetCount(), c.count);
    EXPECT_EQ(Joined(List), c.lines);
  }
  TStringList List;
  List.SetText("x\ny");
  EXPECT_EQ(List.GetText(), "x\r\ny\r\n");
}

// By default case is ignored, also for German and Cyrillic letters in UTF-8. A match must be the
// whole string, never a prefix. After SetCaseSensitive(true) only exact matches count.
TEST(StringLists, IndexOfIgnoresCase) {
  TStringList List;
  List.SetText("Hello\nÄrger\nПривет\nplain\nHELLO");
  EXPECT_EQ(List.IndexOf("hello"), 0);  // the first of two
  EXPECT_EQ(List.IndexOf("ärGER"), 1);
  EXPECT_EQ(List.IndexOf("пРИВЕТ"), 2);
  EXPECT_EQ(List.IndexOf("Plain"), 3);
  EXPECT_EQ(List.IndexOf("plai"), -1);
  EXPECT_EQ(List.IndexOf("argerr"), -1);
  List.SetCaseSensitive(true);
  EXPECT_EQ(List.IndexOf("HELLO"), 4);
  EXPECT_EQ(List.IndexOf("hello"), -1);
}

TEST(StringLists, SortedListsKeepOrderAndHandleDuplicates) {
  TStringList List;
  List.SetText("pear\nApple\nfig\napple");
  List.SetSorted(true);
  // Equal strings ("Apple", "apple") may come in either order.
  EXPECT_EQ(std::min(List[0], List[1]) + "|" + std::max(List[0], List[1]), "Apple|apple");
  EXPECT_EQ(List[2], "fig");
  EXPECT_EQ(List[3], "pear");
  // Add returns the sorted position: "Banana" goes after the two apples, at 2.
  EXPECT_EQ(List.Add("Banana"), 2);
  EXPECT_EQ(List.Add("FIG"), 3);  // ignored: returns the existing one
  EXPECT_EQ(List.GetCount(), 5);
  int32_t Index = -1;
  EXPECT_TRUE(List.Find("PEAR", Index));
  EXPECT_EQ(Index, 4);
  EXPECT_FALSE(List.Find("grape", Index));
  EXPECT_EQ(Index, 4);
  // A sorted list refuses Insert and Put at a given index, because either could break its order.
  EXPECT_THROW(List.Insert(0, "x"), EStringListError);
  EXPECT_THROW(List.Put(0, "x"), EStringListError);
  List.SetDuplicates(dupError);
  EXPECT_THROW(List.Add("banana"), EStringListError);
  List.SetDuplicates(dupAccept);
  List.Add("banana");
  EXPECT_EQ(List.GetCount(), 6);
  EXPECT_TRUE(List.Find("BANANA", Index));
  EXPECT_EQ(Index, 2);  // the first of the equal ones
  EXPECT_THROW(List.Get(6), EStringListError);
  EXPECT_THROW(List.Delete(-1), EStringListError);
}

namespace {
// Records the virtual calls Move and Exchange go through.
class TLoggingStrings : public TStringList {
 public:
  std::string calls;
  // Each call is logged as "I" with index and string, or "D" with index, then passed on to the
  // base class.
  void Insert(int32_t Index, const std::string& S) override {
    calls.append("I").append(std::to_string(Index)).append(S).append(" ");
    TStringList::Insert(Index, S);
  }
  void Delete(int32_t Index) override {
    calls.append("D").append(std::to_string(Index)).append(" ");
    TStringList::Delete(Index);
  }
};
}  // namespace

// Move is a Delete followed by an Insert through the virtual methods, and the object moves with
// its string. OnChange fires once for the whole move, not once per step.
TEST(StringLists, MoveGoesThroughDeleteAndInsertAndKeepsObjects) {
  TLoggingStrings List;
  TObject O0, O1, O2;
  List.AddObject("a", &O0);
  List.AddObject("b", &O1);
  List.AddObject("c", &O2);
  List.calls.clear();
  int Changes = 0;
  List.OnChange = [&Changes](TObject*) { ++Changes; };

  List.Move(0, 2);
  EXPECT_EQ(List.calls, "D0 I2a ");
  EXPECT_EQ(Joined(List), "b|c|a");
  EXPECT_EQ(List.GetObject(2), &O0);
  EXPECT_EQ(List.GetObject(0), &O1);
  EXPECT_EQ(Changes, 1);  // one change for the whole move

  List.Exchange(0, 1);
  EXPECT_EQ(Joined(List), "c|b|a");
  EXPECT_EQ(List.GetObject(0), &O2);
  EXPECT_EQ(List.GetObject(1), &O1);
  EXPECT_EQ(List.IndexOfObject(&O0), 2);
  // Index 3 is out of range for three items; the move must be refused before anything is deleted,
  // or "c" would be lost.
  EXPECT_THROW(List.Move(0, 3), EStringListError);
  EXPECT_EQ(Joined(List), "c|b|a");  // a refused move loses nothing
  EXPECT_EQ(List.GetObject(0), &O2);
}

// Out-of-range moves, and any move in a sorted list, throw and leave a|b|c in place.
TEST(StringLists, RefusedMovesLeaveTheListUnchanged) {
  struct Case {
    bool Sorted;
    int32_t From, To;
  } Cases[] = {{false, 0, 3}, {false, 3, 0}, {false, -1, 1}, {false, 1, -1}, {true, 0, 2}};
  for (const Case& c : Cases) {
    TStringList List;
    List.SetText("a\nb\nc");
    List.SetSorted(c.Sorted);
    EXPECT_THROW(List.Move(c.From, c.To), EStringListError) << c.From << "->" << c.To;
    EXPECT_EQ(Joined(List), "a|b|c");
  }
}

// Each edit fires OnChanging and then OnChange. Nested BeginUpdate calls hold events back: the
// first edit fires OnChanging once, and OnChange comes only at the outermost EndUpdate.
TEST(StringLists, UpdatesAndAssign) {
  TStringList List;
  std::string Events;
  List.OnChanging = [&Events](TObject*) { Events += "<"; };
  List.OnChange = [&Events](TObject*) { Events += ">"; };
  List.Add("x");
  List.Delete(0);
  EXPECT_EQ(Events, "<><>");
  Events.clear();

  List.BeginUpdate();
  List.BeginUpdate();
  List.SetText("1\n2\n3");
  List.Add("4");
  List.EndUpdate();
  // After the inner EndUpdate one level is still open, so OnChange has not fired yet.
  EXPECT_EQ(Events, "<");
  List.EndUpdate();
  EXPECT_EQ(Events, "<>");

  TObject Obj;
  List.PutObject(1, &Obj);
  TStringList Copy;
  Copy.Add("old");
  // Assign replaces the old "old" line with the source's strings and their object pointers.
  Copy.Assign(&List);
  EXPECT_EQ(Joined(Copy), "1|2|3|4");
  EXPECT_EQ(Copy.GetObject(1), &Obj);
  TList NotStrings;
  // Assigning from nullptr throws EConvertError and keeps the four lines already copied.
  EXPECT_THROW(Copy.Assign(nullptr), EConvertError);
  EXPECT_EQ(Copy.GetCount(), 4);
}
