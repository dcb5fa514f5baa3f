// Columns, column titles, bands and the page setup.

#include "engine/KzEEngine.h"

#include "platform/vcl/UpdateBracket.h"

namespace kz {

namespace {

// Runs `copy` between BeginUpdate and EndUpdate of the item's collection.
template <class Copy>
void CopyInUpdate(vcl::TCollectionItem& item, Copy&& copy) {
  // A column or band that is not in any collection has no update to open, so the copy runs on its
  // own.
  vcl::TCollection* collection = item.Collection();
  if (collection == nullptr) {
    copy();
    return;
  }
  // All the assignments of one Assign happen inside a single update of the owning collection, not
  // as separate changes of the item.
  vcl::WithUpdate(*collection, copy);
}

}  // namespace

// ---------------------------------------------------------------------------
// TKzEColumnTitle
// ---------------------------------------------------------------------------

TKzEColumnTitle::TKzEColumnTitle() : font_(std::make_unique<vcl::TFont>()) {}

TKzEColumnTitle::~TKzEColumnTitle() = default;

void TKzEColumnTitle::Assign(const vcl::TPersistent& source) {
  // Only another title is copied field by field; any other kind of source goes to the base Assign,
  // which decides whether it is accepted.
  const auto* other = dynamic_cast<const TKzEColumnTitle*>(&source);
  if (other == nullptr) {
    vcl::TPersistent::Assign(source);
    return;
  }
  caption_ = other->caption_;
  alignment_ = other->alignment_;
  // The font is copied into this title's own font object, so the two titles never share one font.
  font_->Assign(*other->font_);
  color_ = other->color_;
}

void TKzEColumnTitle::SetFont(const vcl::TFont& v) { font_->Assign(v); }

// ---------------------------------------------------------------------------
// TKzEColumn
// ---------------------------------------------------------------------------

TKzEColumn::TKzEColumn(vcl::TCollection* collection)
    : vcl::TCollectionItem(collection),
      font_(std::make_unique<vcl::TFont>()),
      title_(std::make_unique<TKzEColumnTitle>()) {}

TKzEColumn::~TKzEColumn() = default;

void TKzEColumn::Assign(const vcl::TPersistent& source) {
  // A source that is not a column goes to the base item Assign.
  const auto* other = dynamic_cast<const TKzEColumn*>(&source);
  if (other == nullptr) {
    vcl::TCollectionItem::Assign(source);
    return;
  }
  // All twelve properties are copied inside one update of the owning collection.
  CopyInUpdate(*this, [&] {
    alignment_ = other->alignment_;
    color_ = other->color_;
    // The name and index are set directly rather than through SetFieldName, which would reset the
    // index to -1; the copy keeps the source's field position.
    fieldName_ = other->fieldName_;
    fieldIndex_ = other->fieldIndex_;
    font_->Assign(*other->font_);
    width_ = other->width_;
    precision_ = other->precision_;
    visible_ = other->visible_;
    title_->Assign(*other->title_);
    dataType_ = other->dataType_;
    columnKind_ = other->columnKind_;
    bandIndex_ = other->bandIndex_;
  });
}

void TKzEColumn::SetFont(const vcl::TFont& v) { font_->Assign(v); }

void TKzEColumn::SetTitle(const TKzEColumnTitle& v) { title_->Assign(v); }

// ---------------------------------------------------------------------------
// TKzEColumns
// ---------------------------------------------------------------------------

TKzEColumns::TKzEColumns(vcl::TPersistent* owner) : vcl::TOwnedCollection<TKzEColumn>(owner) {}

// Example: visible columns 0 to 4 with BandIndex 2, 2, 2, -1, 2 give GetBandSpan(2, 0) = 3 and
// GetBandSpan(2, 4) = 1; a negative startIndex gives 0.
int TKzEColumns::GetBandSpan(int bandIndex, int startIndex) const {
  if (startIndex < 0) return 0;
  int span = 0;
  for (int i = startIndex; i < Count(); ++i) {
    const TKzEColumn* column = Items(i);
    // The run stops at the first invisible column or the first column of another band, even if
    // later columns belong to the band again.
    if (!column->Visible() || column->BandIndex() != bandIndex) break;
    ++span;
  }
  return span;
}

// ---------------------------------------------------------------------------
// TKzEColumnBand, TKzEColumnBands
// ---------------------------------------------------------------------------

TKzEColumnBand::TKzEColumnBand(vcl::TCollection* collection)
    : vcl::TCollectionItem(collection), font_(std::make_unique<vcl::TFont>()) {}

TKzEColumnBand::~TKzEColumnBand() = default;

void TKzEColumnBand::Assign(const vcl::TPersistent& source) {
  const auto* other = dynamic_cast<const TKzEColumnBand*>(&source);
  if (other == nullptr) {
    vcl::TCollectionItem::Assign(source);
    return;
  }
  // All five band properties change inside one update of the owning collection.
  CopyInUpdate(*this, [&] {
    alignment_ = other->alignment_;
    caption_ = other->caption_;
    visible_ = other->visible_;
    font_->Assign(*other->font_);
    color_ = other->color_;
  });
}

void TKzEColumnBand::SetFont(const vcl::TFont& v) { font_->Assign(v); }

TKzEColumnBands::TKzEColumnBands(vcl::TPersistent* owner) : vcl::TOwnedCollection<TKzEColumnBand>(owner) {}

// ---------------------------------------------------------------------------
// TKzEPageSetup
// ---------------------------------------------------------------------------

void TKzEPageSetup::Assign(const vcl::TPersistent& source) {
  // The page setup is not a collection item, so its eight settings are copied with no update
  // around them.
  const auto* other = dynamic_cast<const TKzEPageSetup*>(&source);
  if (other == nullptr) {
    vcl::TPersistent::Assign(source);
    return;
  }
  measure_ = other->measure_;
  useDefault_ = other->useDefault_;
  topMargin_ = other->topMargin_;
  bottomMargin_ = other->bottomMargin_;
  leftMargin_ = other->leftMargin_;
  rightMargin_ = other->rightMargin_;
  tableWidth_ = other->tableWidth_;
  orientation_ = other->orientation_;
}

}  // namespace kz
