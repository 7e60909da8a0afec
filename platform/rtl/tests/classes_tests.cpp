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
  ~TOwningList() override { Clear(); }
  std::string log;

 protected:
  void Notify(void* Item, TListNotification Action) override {
    const char* tag[] = {"+", "x", "-"};
    log.append(tag[Action]).append(std::to_string(*static_cast<int*>(Item))).append(" ");
    if (Action == lnDeleted) delete static_cast<int*>(Item);
  }
};

std::vector<int> Values(const TList& list) {
  std::vector<int> v;
  for (int32_t i = 0; i < list.GetCount(); ++i)
    v.push_back(list[i] ? *static_cast<int*>(list[i]) : 0);
  return v;
}

std::string Joined(const TStrings& s) {
  std::string out;
  for (int32_t i = 0; i < s.GetCount(); ++i) {
    if (i > 0) out += '|';
    out += s[i];
  }
  return out;
}

}  // namespace

TEST(Lists, IndexErrors) {
  TList list;
  int a = 1, b = 2, c = 3;
  list.Add(&a);
  list.Add(&b);
  list.Add(&c);
  struct Case {
    const char* name;
    std::function<void()> op;
    const char* message;
  };
  const Case cases[] = {
      {"Get(-1)", [&] { list.Get(-1); }, "List index out of bounds (-1)"},
      {"Get(3)", [&] { list.Get(3); }, "List index out of bounds (3)"},
      {"Put(3)", [&] { list.Put(3, &a); }, "List index out of bounds (3)"},
      {"Insert(4)", [&] { list.Insert(4, &a); }, "List index out of bounds (4)"},
      {"Insert(-1)", [&] { list.Insert(-1, &a); }, "List index out of bounds (-1)"},
      {"Delete(3)", [&] { list.Delete(3); }, "List index out of bounds (3)"},
      {"Move(0, 3)", [&] { list.Move(0, 3); }, "List index out of bounds (3)"},
      {"Move(5, 0)", [&] { list.Move(5, 0); }, "List index out of bounds (5)"},
      {"Exchange(0, -2)", [&] { list.Exchange(0, -2); }, "List index out of bounds (-2)"},
      {"SetCount(-1)", [&] { list.SetCount(-1); }, "List count out of bounds (-1)"},
      {"SetCapacity(2)", [&] { list.SetCapacity(2); }, "List capacity out of bounds (2)"},
      {"First of empty", [&] { TList().First(); }, "List index out of bounds (0)"},
      {"Last of empty", [&] { TList().Last(); }, "List index out of bounds (-1)"},
  };
  for (const Case& k : cases) {
    try {
      k.op();
      ADD_FAILURE() << k.name << ": no exception";
    } catch (const EListError& e) {
      EXPECT_EQ(e.Message, k.message) << k.name;
    }
  }
  // Nothing changed on the way.
  EXPECT_EQ(list.GetCount(), 3);
  EXPECT_EQ(list[0], &a);
  EXPECT_EQ(list[2], &c);
}

TEST(Lists, EditingNotifiesAndFreesOwnedItems) {
  TOwningList list;
  for (int i = 1; i <= 5; ++i) list.Add(new int(i));
  list.Move(0, 3);  // 2 3 4 1 5
  EXPECT_EQ(Values(list), (std::vector<int>{2, 3, 4, 1, 5}));
  list.Move(4, 1);  // 2 5 3 4 1
  list.Exchange(0, 4);
  EXPECT_EQ(Values(list), (std::vector<int>{1, 5, 3, 4, 2}));
  list.log.clear();

  void* three = list[2];
  EXPECT_EQ(list.Remove(three), 2);  // the former index
  EXPECT_EQ(list.Remove(three), -1);
  int* kept = static_cast<int*>(list[0]);
  EXPECT_EQ(list.Extract(kept), kept);
  EXPECT_EQ(list.Extract(kept), nullptr);
  EXPECT_EQ(list.log, "-3 x1 ");
  delete kept;

  list.Put(0, new int(9));  // replaces and frees 5
  list.SetCount(4);         // a nil slot at the end
  list.Insert(1, nullptr);
  EXPECT_EQ(Values(list), (std::vector<int>{9, 0, 4, 2, 0}));
  list.Pack();
  EXPECT_EQ(Values(list), (std::vector<int>{9, 4, 2}));
  list.Sort([](void* x, void* y) { return *static_cast<int*>(x) - *static_cast<int*>(y); });
  EXPECT_EQ(Values(list), (std::vector<int>{2, 4, 9}));
  list.SetCapacity(100);
  EXPECT_GE(list.GetCapacity(), 100);
  list.SetCapacity(3);
  EXPECT_EQ(list.GetCapacity(), 3);
  list.SetCount(1);  // frees 4 and 9 (the leak checker watches)
  EXPECT_EQ(Values(list), (std::vector<int>{2}));
}

TEST(Lists, SortSurvivesAnInconsistentCompare) {
  TList list;
  std::vector<int> values(2000);
  for (int i = 0; i < 2000; ++i) values[i] = i;
  for (int& v : values) list.Add(&v);
  std::mt19937 rng(7);
  list.Sort([&rng](void*, void*) { return static_cast<int>(rng() % 3) - 1; });
  std::vector<int> seen = Values(list);
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, values);
}

TEST(ThreadsLists, ThreadListLocksAgainOnItsThreadWhileAnotherWaits) {
  TThreadList shared;
  int a = 1, b = 2;
  shared.Add(&a);
  shared.Add(&a);  // ignored: already there
  EXPECT_EQ(shared.LockList()->GetCount(), 1);
  shared.UnlockList();

  std::atomic<bool> trying{false}, inside{false};
  TList* outer = shared.LockList();
  std::thread other([&] {
    trying = true;
    TList* l = shared.LockList();
    inside = true;
    l->Add(&b);
    shared.UnlockList();
  });
  while (!trying) std::this_thread::yield();
  // The holder takes the lock again, as clean-up code it calls does.
  TList* inner = shared.LockList();
  EXPECT_EQ(inner, outer);
  shared.Remove(&a);  // takes the lock a third time
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(inside);
  shared.UnlockList();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(inside);  // still held once
  EXPECT_EQ(outer->GetCount(), 0);
  shared.UnlockList();
  other.join();
  EXPECT_TRUE(inside);
  TList* l = shared.LockList();
  EXPECT_EQ(l->GetCount(), 1);
  EXPECT_EQ(l->Get(0), &b);
  shared.UnlockList();

  shared.SetDuplicates(dupError);
  EXPECT_THROW(shared.Add(&b), EListError);
  shared.SetDuplicates(dupAccept);
  shared.Add(&b);
  EXPECT_EQ(shared.LockList()->GetCount(), 2);
  shared.UnlockList();
}

TEST(StringLists, TextSplitsAtEveryKindOfBreak) {
  struct Case {
    std::string text;
    std::string lines;  // joined with "|"
    int32_t count;
  };
  const Case cases[] = {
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
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TStringList list;
    list.SetText(c.text);
    EXPECT_EQ(list.GetCount(), c.count);
    EXPECT_EQ(Joined(list), c.lines);
  }
  TStringList list;
  list.SetText("x\ny");
  EXPECT_EQ(list.GetText(), "x\r\ny\r\n");
}

TEST(StringLists, IndexOfIgnoresCase) {
  TStringList list;
  list.SetText("Hello\nÄrger\nПривет\nplain\nHELLO");
  EXPECT_EQ(list.IndexOf("hello"), 0);  // the first of two
  EXPECT_EQ(list.IndexOf("ärGER"), 1);
  EXPECT_EQ(list.IndexOf("пРИВЕТ"), 2);
  EXPECT_EQ(list.IndexOf("Plain"), 3);
  EXPECT_EQ(list.IndexOf("plai"), -1);
  EXPECT_EQ(list.IndexOf("argerr"), -1);
  list.SetCaseSensitive(true);
  EXPECT_EQ(list.IndexOf("HELLO"), 4);
  EXPECT_EQ(list.IndexOf("hello"), -1);
}

TEST(StringLists, SortedListsKeepOrderAndHandleDuplicates) {
  TStringList list;
  list.SetText("pear\nApple\nfig\napple");
  list.SetSorted(true);
  // Equal strings ("Apple", "apple") may come in either order.
  EXPECT_EQ(std::min(list[0], list[1]) + "|" + std::max(list[0], list[1]), "Apple|apple");
  EXPECT_EQ(list[2], "fig");
  EXPECT_EQ(list[3], "pear");
  EXPECT_EQ(list.Add("Banana"), 2);
  EXPECT_EQ(list.Add("FIG"), 3);  // ignored: returns the existing one
  EXPECT_EQ(list.GetCount(), 5);
  int32_t index = -1;
  EXPECT_TRUE(list.Find("PEAR", index));
  EXPECT_EQ(index, 4);
  EXPECT_FALSE(list.Find("grape", index));
  EXPECT_EQ(index, 4);
  EXPECT_THROW(list.Insert(0, "x"), EStringListError);
  EXPECT_THROW(list.Put(0, "x"), EStringListError);
  list.SetDuplicates(dupError);
  EXPECT_THROW(list.Add("banana"), EStringListError);
  list.SetDuplicates(dupAccept);
  list.Add("banana");
  EXPECT_EQ(list.GetCount(), 6);
  EXPECT_TRUE(list.Find("BANANA", index));
  EXPECT_EQ(index, 2);  // the first of the equal ones
  EXPECT_THROW(list.Get(6), EStringListError);
  EXPECT_THROW(list.Delete(-1), EStringListError);
}

namespace {
// Records the virtual calls Move and Exchange go through.
class TLoggingStrings : public TStringList {
 public:
  std::string calls;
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

TEST(StringLists, MoveGoesThroughDeleteAndInsertAndKeepsObjects) {
  TLoggingStrings list;
  TObject o0, o1, o2;
  list.AddObject("a", &o0);
  list.AddObject("b", &o1);
  list.AddObject("c", &o2);
  list.calls.clear();
  int changes = 0;
  list.OnChange = [&changes](TObject*) { ++changes; };

  list.Move(0, 2);
  EXPECT_EQ(list.calls, "D0 I2a ");
  EXPECT_EQ(Joined(list), "b|c|a");
  EXPECT_EQ(list.GetObject(2), &o0);
  EXPECT_EQ(list.GetObject(0), &o1);
  EXPECT_EQ(changes, 1);  // one change for the whole move

  list.Exchange(0, 1);
  EXPECT_EQ(Joined(list), "c|b|a");
  EXPECT_EQ(list.GetObject(0), &o2);
  EXPECT_EQ(list.GetObject(1), &o1);
  EXPECT_EQ(list.IndexOfObject(&o0), 2);
  EXPECT_THROW(list.Move(0, 3), EStringListError);
  EXPECT_EQ(Joined(list), "c|b|a");  // a refused move loses nothing
  EXPECT_EQ(list.GetObject(0), &o2);
}

TEST(StringLists, RefusedMovesLeaveTheListUnchanged) {
  struct Case {
    bool Sorted;
    int32_t From, To;
  } cases[] = {{false, 0, 3}, {false, 3, 0}, {false, -1, 1}, {false, 1, -1}, {true, 0, 2}};
  for (const Case& c : cases) {
    TStringList List;
    List.SetText("a\nb\nc");
    List.SetSorted(c.Sorted);
    EXPECT_THROW(List.Move(c.From, c.To), EStringListError) << c.From << "->" << c.To;
    EXPECT_EQ(Joined(List), "a|b|c");
  }
}

TEST(StringLists, UpdatesAndAssign) {
  TStringList list;
  std::string events;
  list.OnChanging = [&events](TObject*) { events += "<"; };
  list.OnChange = [&events](TObject*) { events += ">"; };
  list.Add("x");
  list.Delete(0);
  EXPECT_EQ(events, "<><>");
  events.clear();

  list.BeginUpdate();
  list.BeginUpdate();
  list.SetText("1\n2\n3");
  list.Add("4");
  list.EndUpdate();
  EXPECT_EQ(events, "<");
  list.EndUpdate();
  EXPECT_EQ(events, "<>");

  TObject obj;
  list.PutObject(1, &obj);
  TStringList copy;
  copy.Add("old");
  copy.Assign(&list);
  EXPECT_EQ(Joined(copy), "1|2|3|4");
  EXPECT_EQ(copy.GetObject(1), &obj);
  TList not_strings;
  EXPECT_THROW(copy.Assign(nullptr), EConvertError);
  EXPECT_EQ(copy.GetCount(), 4);
}
