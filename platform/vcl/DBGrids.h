/*
 * Declares a grid control and the parts it owns: a collection of columns, each with its own font
 * and title settings, and a list of bookmarks for the selected rows. A column finds its grid by
 * walking up from its collection, then finds its grid's dataset through the data source, so
 * TColumn::Field resolves only while the column sits in a grid's column collection and that grid
 * has a data source. The grid watches its data source through free notification and drops the
 * pointer when the source is removed. Static property tables describe the published properties of
 * the title, the column and the grid.
 */
#pragma once
// The DB grid: a control that shows the dataset of a data source in columns.
// There is no screen: the grid keeps its data source, its column collection
// (field name, alignment, colour, font, title) and the bookmarks of its
// selected rows. It publishes "DataSource" and "Columns", so code that finds
// grids by their published properties recognises it.
//
// Header only: the grid sits between the class library and the dataset
// classes and needs no library of its own.

#include <memory>
#include <string>
#include <vector>

#include "platform/bde/DB.h"
#include "platform/vcl/Classes.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/TypInfo.h"

namespace vcl {

// Forward declaration: TColumn's accessors name the grid before its class is defined.
class TCustomDBGrid;

// Title settings of a grid column.
class TColumnTitle : public TPersistent {
public:
  // Each title owns its own font; SetFont copies into it and keeps no reference to the argument.
  TColumnTitle() : font_(std::make_unique<TFont>()) {}
  VCL_CLASS_NAME(TColumnTitle)
  VCL_PUBLISHED_PROPERTIES

  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& value) { caption_ = value; }
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment value) { alignment_ = value; }
  TFont* Font() const { return font_.get(); }
  void SetFont(const TFont& value) { font_->Assign(value); }
  TColor Color() const { return color_; }
  void SetColor(TColor value) { color_ = value; }

  // A TColumnTitle source has all four settings copied, with the font copied by value. Any other
  // source goes to the base Assign.
  void Assign(const TPersistent& source) override {
    if (const auto* other = dynamic_cast<const TColumnTitle*>(&source)) {
      caption_ = other->caption_;
      alignment_ = other->alignment_;
      font_->Assign(*other->font_);
      color_ = other->color_;
      return;
    }
    TPersistent::Assign(source);
  }

private:
  std::string caption_;
  TAlignment alignment_ = taLeftJustify;
  std::unique_ptr<TFont> font_;
  TColor color_ = clBtnFace;
};

// One column of a DB grid.
class TColumn : public TCollectionItem {
public:
  // The base constructor links the column into the collection, running its Notify and Changed,
  // before font_ and title_ exist, so those hooks see a column without its font or title.
  explicit TColumn(TCollection* collection)
      : TCollectionItem(collection),
        font_(std::make_unique<TFont>()),
        title_(std::make_unique<TColumnTitle>()) {}
  VCL_CLASS_NAME(TColumn)
  VCL_PUBLISHED_PROPERTIES

  const std::string& FieldName() const { return fieldName_; }
  void SetFieldName(const std::string& value) { fieldName_ = value; }
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment value) { alignment_ = value; }
  TColor Color() const { return color_; }
  void SetColor(TColor value) { color_ = value; }
  TFont* Font() const { return font_.get(); }
  void SetFont(const TFont& value) { font_->Assign(value); }
  TColumnTitle* Title() const { return title_.get(); }
  // Copies the settings into the owned title; the argument is not kept.
  void SetTitle(const TColumnTitle& value) { title_->Assign(value); }

  // The grid that shows the column (none outside a grid).
  TCustomDBGrid* Grid() const;
  // The field of the grid's dataset named by FieldName; none when the grid
  // has no dataset or the dataset has no such field.
  bde::TField* Field() const;

  // The field name, alignment, colour, font and title settings are copied; the column's place and
  // id in its collection stay as they are.
  void Assign(const TPersistent& source) override {
    if (const auto* other = dynamic_cast<const TColumn*>(&source)) {
      fieldName_ = other->fieldName_;
      alignment_ = other->alignment_;
      color_ = other->color_;
      font_->Assign(*other->font_);
      title_->Assign(*other->title_);
      return;
    }
    TCollectionItem::Assign(source);
  }

private:
  std::string fieldName_;
  TAlignment alignment_ = taLeftJustify;
  TColor color_ = clWindow;
  std::unique_ptr<TFont> font_;
  std::unique_ptr<TColumnTitle> title_;
};

// The column collection of one grid, which keeps a pointer back to that grid so columns can reach
// it.
class TDBGridColumns : public TOwnedCollection<TColumn> {
public:
  explicit TDBGridColumns(TCustomDBGrid* grid);
  VCL_CLASS_NAME(TDBGridColumns)
  TCustomDBGrid* Grid() const { return grid_; }

private:
  // Not owned: the grid owns this collection through columns_, so the collection cannot outlive
  // the grid.
  TCustomDBGrid* grid_;
};

// Bookmarks of the selected rows, in the order they were selected.
class TBookmarkList {
public:
  int Count() const { return static_cast<int>(items_.size()); }
  // Uses the same out-of-range message as the collections.
  const bde::TBookmark& Items(int index) const {
    if (index < 0 || index >= Count())
      throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return items_[static_cast<size_t>(index)];
  }
  // No duplicate check: selecting the same row twice stores its bookmark twice.
  void Add(const bde::TBookmark& bookmark) { items_.push_back(bookmark); }
  void Clear() { items_.clear(); }

private:
  std::vector<bde::TBookmark> items_;
};

class TCustomDBGrid : public TCustomControl {
public:
  // columns_ receives this, so every column in it can reach the grid through TColumn::Grid.
  explicit TCustomDBGrid(TComponent* owner)
      : TCustomControl(owner),
        columns_(std::make_unique<TDBGridColumns>(this)),
        font_(std::make_unique<TFont>()),
        titleFont_(std::make_unique<TFont>()) {}
  VCL_CLASS_NAME(TCustomDBGrid)
  VCL_PUBLISHED_PROPERTIES

  bde::TDataSource* DataSource() const { return dataSource_; }
  // Registering for free notification makes the data source report its removal, and Notification
  // then clears the pointer. Passing nullptr clears the source without registering.
  void SetDataSource(bde::TDataSource* value) {
    dataSource_ = value;
    if (value != nullptr) value->FreeNotification(this);
  }
  TDBGridColumns* Columns() const { return columns_.get(); }
  // Goes through TCollection::Assign, which clears the grid's columns and rebuilds them as copies;
  // the argument's column objects are not kept.
  void SetColumns(const TDBGridColumns& value) { columns_->Assign(value); }
  TBookmarkList& SelectedRows() { return selectedRows_; }
  const TBookmarkList& SelectedRows() const { return selectedRows_; }
  TFont* Font() const { return font_.get(); }
  TFont* TitleFont() const { return titleFont_.get(); }
  TColor Color() const { return color_; }
  void SetColor(TColor value) { color_ = value; }

  // The data source's dataset, or none.
  bde::TDataSet* DataSet() const { return dataSource_ != nullptr ? dataSource_->DataSet() : nullptr; }

  // Clears the pointer only for the current data source; the base class still handles every
  // notification.
  void Notification(TComponent* c, TOperation op) override {
    if (op == opRemove && c == dataSource_) dataSource_ = nullptr;
    TCustomControl::Notification(c, op);
  }

private:
  bde::TDataSource* dataSource_ = nullptr;
  std::unique_ptr<TDBGridColumns> columns_;
  TBookmarkList selectedRows_;
  std::unique_ptr<TFont> font_;
  std::unique_ptr<TFont> titleFont_;
  TColor color_ = clWindow;
};

class TDBGrid : public TCustomDBGrid {
public:
  using TCustomDBGrid::TCustomDBGrid;
  VCL_CLASS_NAME(TDBGrid)
};

// ---- Inline definitions ----

inline TDBGridColumns::TDBGridColumns(TCustomDBGrid* grid)
    : TOwnedCollection<TColumn>(grid), grid_(grid) {}

// Any collection other than a TDBGridColumns, or no collection at all, yields nullptr.
inline TCustomDBGrid* TColumn::Grid() const {
  const auto* columns = dynamic_cast<const TDBGridColumns*>(Collection());
  return columns != nullptr ? columns->Grid() : nullptr;
}

// Each link in the chain may be missing (no grid, no data source, no dataset); the first missing
// one yields nullptr without any lookup.
inline bde::TField* TColumn::Field() const {
  TCustomDBGrid* grid = Grid();
  bde::TDataSet* dataSet = grid != nullptr ? grid->DataSet() : nullptr;
  return dataSet != nullptr ? dataSet->FindField(fieldName_) : nullptr;
}

// The table is built once, on the first call; the nullptr parent means no inherited properties.
inline const TPropertyTable& TColumnTitle::ClassProperties() {
  static const TPropertyTable table(nullptr, {
      ValueProp<TColumnTitle>("Caption", &TColumnTitle::Caption, &TColumnTitle::SetCaption),
      ValueProp<TColumnTitle>("Alignment", &TColumnTitle::Alignment, &TColumnTitle::SetAlignment),
      ObjectProp<TColumnTitle>("Font", &TColumnTitle::Font, &TColumnTitle::SetFont),
      ValueProp<TColumnTitle>("Color", &TColumnTitle::Color, &TColumnTitle::SetColor)});
  return table;
}

inline const TPropertyTable& TColumn::ClassProperties() {
  static const TPropertyTable table(nullptr, {
      ValueProp<TColumn>("Alignment", &TColumn::Alignment, &TColumn::SetAlignment),
      ValueProp<TColumn>("Color", &TColumn::Color, &TColumn::SetColor),
      ValueProp<TColumn>("FieldName", &TColumn::FieldName, &TColumn::SetFieldName),
      ObjectProp<TColumn>("Font", &TColumn::Font, &TColumn::SetFont),
      ObjectProp<TColumn>("Title", &TColumn::Title, &TColumn::SetTitle)});
  return table;
}

inline const TPropertyTable& TCustomDBGrid::ClassProperties() {
  // Chained to TComponent's table, so the grid's component properties are published too. Font and
  // TitleFont have no setter, so they can be read but not replaced.
  static const TPropertyTable table(&TComponent::ClassProperties(), {
      ObjectProp<TCustomDBGrid>("Columns", &TCustomDBGrid::Columns, &TCustomDBGrid::SetColumns),
      ObjectProp<TCustomDBGrid>("DataSource", &TCustomDBGrid::DataSource,
                                &TCustomDBGrid::SetDataSource),
      ValueProp<TCustomDBGrid>("Color", &TCustomDBGrid::Color, &TCustomDBGrid::SetColor),
      ObjectProp<TCustomDBGrid>("Font", &TCustomDBGrid::Font),
      ObjectProp<TCustomDBGrid>("TitleFont", &TCustomDBGrid::TitleFont)});
  return table;
}

}  // namespace vcl
