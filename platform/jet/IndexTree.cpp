// Finding and inserting entries in an index tree by descending from its root:
// a lookup or an insert reads one page per level (plus a neighbour at most),
// whatever the size of the table.
//
// Tree layout (as Jet writes it): a node page holds, for each child but the
// last, the child's last leaf entry followed by the child's page number (4
// bytes, big-endian); the last child is the node's "tail" instead, unless the
// node has a single child. Leaves are linked left to right across the whole
// level; node pages only to the siblings under the same parent.
#include <algorithm>
#include <map>

#include "platform/jet/Index.h"

namespace jet {

namespace {

const size_t kTail = static_cast<size_t>(-1);
const int kMaxDepth = 8;

uint32_t ChildOf(const Bytes& nodeEntry) {
  const size_t n = nodeEntry.size();
  return (static_cast<uint32_t>(nodeEntry[n - 4]) << 24) | (static_cast<uint32_t>(nodeEntry[n - 3]) << 16) |
         (static_cast<uint32_t>(nodeEntry[n - 2]) << 8) | nodeEntry[n - 1];
}

Bytes NodeEntry(const Bytes& leafEntry, uint32_t child) {
  Bytes e = leafEntry;
  for (int k = 3; k >= 0; --k) e.push_back(static_cast<uint8_t>(child >> (8 * k)));
  return e;
}

// The leaf entry a node entry repeats (its child page cut off).
Bytes KeyOf(const Bytes& nodeEntry) { return Bytes(nodeEntry.begin(), nodeEntry.end() - 4); }

// a < b, comparing a node entry's leaf part with a target.
bool NodeKeyLess(const Bytes& nodeEntry, const Bytes& target) {
  return std::lexicographical_compare(nodeEntry.begin(), nodeEntry.end() - 4, target.begin(), target.end());
}

// One page on the way from the root down to a leaf.
struct Level {
  uint32_t Page = 0;
  bool Leaf = true;
  std::vector<Bytes> Entries;  // as stored on the page
  uint32_t Tail = 0;           // node pages: the last child, not among the entries
  size_t Pos = kTail;          // in the parent: the index of this page's entry, or kTail
  bool Changed = false;
};

size_t EntryBytes(const std::vector<Bytes>& entries) {
  size_t total = 0;
  for (const auto& e : entries) total += e.size();
  return total;
}

class Tree {
 public:
  Tree(Pager& pager, uint32_t root) : pager_(pager), f_(pager.Format()), root_(root) {}

  // The pages from the root down to the leaf where `target` belongs.
  std::vector<Level> Descend(const Bytes& target) {
    std::vector<Level> path;
    uint32_t page = root_;
    size_t pos = kTail;
    for (;;) {
      if (path.size() > static_cast<size_t>(kMaxDepth))
        throw CorruptError("index pages form a loop or are too deep");
      Checked(page);
      Level lv;
      lv.Page = page;
      lv.Pos = pos;
      const Bytes& img = Image(page);
      lv.Entries = ReadPageEntries(f_, img);
      lv.Leaf = img[0] == kPageIndexLeaf;
      if (!lv.Leaf) {
        lv.Tail = Get32(&img[f_.IdxOffTail]);
        for (const Bytes& e : lv.Entries)
          if (e.size() < 4) throw CorruptError("index node entry too short");
      }
      path.push_back(std::move(lv));
      const Level& cur = path.back();
      if (cur.Leaf) return path;
      auto it = std::find_if(cur.Entries.begin(), cur.Entries.end(),
                             [&](const Bytes& e) { return !NodeKeyLess(e, target); });
      if (it != cur.Entries.end()) {
        pos = static_cast<size_t>(it - cur.Entries.begin());
        page = ChildOf(*it);
      } else if (cur.Tail != 0) {
        pos = kTail;
        page = cur.Tail;
      } else if (!cur.Entries.empty()) {
        pos = cur.Entries.size() - 1;
        page = ChildOf(cur.Entries.back());
      } else {
        throw CorruptError("index node page without entries");
      }
    }
  }

  bool HoldsKey(const Bytes& key) {
    std::vector<Level> path = Descend(key);
    std::vector<Bytes> entries = std::move(path.back().Entries);
    uint32_t page = path.back().Page;
    auto startsWithKey = [&](const Bytes& e) {
      return e.size() >= key.size() && std::equal(key.begin(), key.end(), e.begin());
    };
    auto it = std::lower_bound(entries.begin(), entries.end(), key);
    for (int hops = 0;; ++hops) {
      for (; it != entries.end(); ++it) {
        if (!startsWithKey(*it)) return false;
        if (it->size() == key.size() + 4) return true;
      }
      // Entries with this key may go on in the next leaf.
      page = Get32(&Image(page)[f_.IdxOffNext]);
      if (page == 0) return false;
      if (hops > 1000000) throw CorruptError("index leaf chain is broken");
      const Bytes& img = Image(Checked(page));
      if (img[0] != kPageIndexLeaf) throw CorruptError("index leaf chain is broken");
      entries = ReadPageEntries(f_, img);
      it = entries.begin();
    }
  }

  void Insert(const Bytes& entry, const std::function<void(uint32_t)>& pageAdded) {
    std::vector<Level> path = Descend(entry);
    Level& leaf = path.back();
    auto at = std::lower_bound(leaf.Entries.begin(), leaf.Entries.end(), entry);
    // The subtrees whose last entry the new one becomes.
    bool newLast = at == leaf.Entries.end();
    leaf.Entries.insert(at, entry);
    leaf.Changed = true;

    for (size_t i = path.size(); i-- > 0;) {
      if (i > 0 && newLast) {
        // A page's entry in its parent repeats its last entry.
        Level& parent = path[i - 1];
        const size_t pos = path[i].Pos;
        if (pos != kTail) {
          parent.Entries[pos] = NodeEntry(entry, path[i].Page);
          parent.Changed = true;
        }
        newLast = pos == kTail || (parent.Tail == 0 && pos + 1 == parent.Entries.size());
      }
      if (Fits(path[i])) continue;
      if (i == 0) {
        NestRoot(path);
        i = 2;  // next: split the page now under the root
        continue;
      }
      Split(path[i - 1], path[i]);
    }
    for (Level& lv : path)
      if (lv.Changed) Store(lv);
    // New pages first, then the changed ones from the leaves up, the root last.
    auto isFresh = [&](uint32_t p) { return std::find(fresh_.begin(), fresh_.end(), p) != fresh_.end(); };
    std::vector<uint32_t> changed;
    for (auto it = path.rbegin(); it != path.rend(); ++it)
      if (it->Changed && !isFresh(it->Page)) changed.push_back(it->Page);
    for (uint32_t p : order_)
      if (!isFresh(p) && std::find(changed.begin(), changed.end(), p) == changed.end())
        changed.insert(changed.begin(), p);
    // (Through the pager's own buffers, which its readers share.)
    for (size_t i = 0; i < fresh_.size(); ++i) {
      *freshBufs_[i] = images_.at(fresh_[i]);
      pager_.WriteNew(fresh_[i], *freshBufs_[i]);
      pageAdded(fresh_[i]);
    }
    for (uint32_t p : changed) {
      PagePtr buf = pager_.Read(p);
      *buf = images_.at(p);
      pager_.Write(p, *buf);
    }
  }

 private:
  // The working image of a page (read once; changes stay here until written).
  Bytes& Image(uint32_t page) {
    auto it = images_.find(page);
    if (it == images_.end()) it = images_.emplace(page, *pager_.Read(page)).first;
    return it->second;
  }
  // A page outside the path changed (a neighbour's link).
  Bytes& Touch(uint32_t page) {
    Bytes& img = Image(page);
    if (std::find(order_.begin(), order_.end(), page) == order_.end()) order_.push_back(page);
    return img;
  }

  uint32_t Checked(uint32_t page) {
    if (page == 0 || page >= pager_.File().PageCount())
      throw CorruptError("index page link points outside the file");
    return page;
  }

  bool Fits(const Level& lv) const { return f_.IdxOffEntries + EntryBytes(lv.Entries) <= f_.PageSize; }

  void Store(const Level& lv) {
    Bytes& img = Image(lv.Page);
    img[0] = lv.Leaf ? kPageIndexLeaf : kPageIndexNode;
    Put32(&img[f_.IdxOffTail], lv.Leaf ? 0 : lv.Tail);
    if (!WritePageEntries(f_, img, lv.Entries)) throw UsageError("internal error: index page overfull");
  }

  uint32_t Allocate(const Bytes& like) {
    uint32_t page = 0;
    freshBufs_.push_back(pager_.NewPage(page));
    Bytes img = like;
    images_[page] = std::move(img);
    fresh_.push_back(page);
    return page;
  }

  // The root keeps its page number: its content moves to a new page that
  // becomes the root's only child (its tail, until that child splits).
  void NestRoot(std::vector<Level>& path) {
    Level& root = path[0];
    Level moved = root;
    moved.Page = Allocate(Image(root.Page));
    moved.Pos = kTail;
    moved.Changed = true;
    Bytes& img = images_[moved.Page];
    Put32(&img[f_.IdxOffPrev], 0);
    Put32(&img[f_.IdxOffNext], 0);
    root.Leaf = false;
    root.Entries.clear();
    root.Tail = moved.Page;
    root.Changed = true;
    path.insert(path.begin() + 1, std::move(moved));
  }

  // Splits an overfull page: its first entries move to a new page linked in
  // before it, whose entry goes into the parent just before the page's own.
  void Split(Level& parent, Level& lv) {
    const size_t n = lv.Entries.size();
    // The cut that leaves the fuller half smallest; the page keeps at least
    // one entry (beside its tail).
    const size_t total = EntryBytes(lv.Entries);
    if (n < 2) throw UnsupportedError("index entry too long");
    size_t cut = 1, left = lv.Entries[0].size(), bestCut = 1, best = std::max(left, total - left);
    for (cut = 2; cut < n; ++cut) {
      left += lv.Entries[cut - 1].size();
      const size_t worse = std::max(left, total - left);
      if (worse < best) best = worse, bestCut = cut;
    }
    cut = bestCut;
    Level head;
    head.Leaf = lv.Leaf;
    head.Entries.assign(lv.Entries.begin(), lv.Entries.begin() + static_cast<long>(cut));
    lv.Entries.erase(lv.Entries.begin(), lv.Entries.begin() + static_cast<long>(cut));
    const Bytes headLast = lv.Leaf ? head.Entries.back() : KeyOf(head.Entries.back());
    const uint32_t headLastChild = lv.Leaf ? 0 : ChildOf(head.Entries.back());
    if (!head.Leaf && head.Entries.size() > 1) {
      head.Tail = headLastChild;
      head.Entries.pop_back();
    }
    head.Page = Allocate(Image(lv.Page));
    head.Changed = true;
    lv.Changed = true;

    // Links: prev <-> head <-> lv.
    const uint32_t prev = Get32(&Image(lv.Page)[f_.IdxOffPrev]);
    Bytes& headImg = images_[head.Page];
    Put32(&headImg[f_.IdxOffPrev], prev);
    Put32(&headImg[f_.IdxOffNext], lv.Page);
    Put32(&Image(lv.Page)[f_.IdxOffPrev], head.Page);
    if (prev != 0) {
      Bytes& img = Touch(Checked(prev));
      if (img[0] != kPageIndexNode && img[0] != kPageIndexLeaf)
        throw CorruptError("index page link points at a non-index page");
      Put32(&img[f_.IdxOffNext], head.Page);
    }
    if (!lv.Leaf) {
      // Node pages link only to siblings under the same parent: the children
      // either side of the cut now have different parents.
      const uint32_t firstRight = lv.Entries.empty() ? lv.Tail : ChildOf(lv.Entries.front());
      if (Image(Checked(headLastChild))[0] == kPageIndexNode) {
        Put32(&Touch(headLastChild)[f_.IdxOffNext], 0);
        Put32(&Touch(Checked(firstRight))[f_.IdxOffPrev], 0);
      }
    }
    // A node page with several children keeps its last one as its tail.
    if (!lv.Leaf && lv.Tail == 0 && lv.Entries.size() > 1) {
      lv.Tail = ChildOf(lv.Entries.back());
      lv.Entries.pop_back();
    }

    // The parent: the new page's entry just before this page's.
    const size_t at = lv.Pos == kTail ? parent.Entries.size() : lv.Pos;
    parent.Entries.insert(parent.Entries.begin() + static_cast<long>(at), NodeEntry(headLast, head.Page));
    if (lv.Pos != kTail) ++lv.Pos;
    if (parent.Tail == 0 && parent.Entries.size() > 1) {
      // Only for a node with no tail yet: its last child becomes the tail.
      if (lv.Pos == parent.Entries.size() - 1) lv.Pos = kTail;
      parent.Tail = ChildOf(parent.Entries.back());
      parent.Entries.pop_back();
    }
    parent.Changed = true;
    Store(head);
  }

  Pager& pager_;
  const JetFormat& f_;
  uint32_t root_;
  std::map<uint32_t, Bytes> images_;
  std::vector<uint32_t> fresh_;  // pages allocated, in order
  std::vector<PagePtr> freshBufs_;
  std::vector<uint32_t> order_;  // other pages changed (neighbours), in order
};

}  // namespace

size_t MaxIndexEntry(const JetFormat& f) { return (f.PageSize - f.IdxOffEntries) / 2 - 4; }

bool IndexHoldsKey(Pager& pager, uint32_t root, const Bytes& key) { return Tree(pager, root).HoldsKey(key); }

void InsertIndexEntry(Pager& pager, uint32_t root, const Bytes& entry,
                      const std::function<void(uint32_t)>& pageAdded) {
  Tree(pager, root).Insert(entry, pageAdded);
}

}  // namespace jet
