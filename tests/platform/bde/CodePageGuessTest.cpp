// The code page of unmarked table text, guessed from the text: each sample is
// table-like text in one language, written in the page under test.

#include <gtest/gtest.h>

#include <string>

#include "platform/bde/CodePageGuess.h"
#include "platform/bde/CpgFile.h"
#include "platform/winapi/CodePages.h"

namespace {

// Each sample is converted from UTF-8 into its page, and the guess must name that page. The same
// Russian text appears in 1251, 866 and 20866, so only the byte values tell them apart, and text
// mixing three scripts is expected as 65001.
TEST(CodePageGuess, EachPageIsFoundFromItsText) {
  struct Case {
    int CodePage;
    const char* Utf8;
  } cases[] = {
      {437,
       "Barcelona Girona Lleida Tarragona Pere Martí Puigdomènech Joan Borràs Núria Ferrer Camí de la "
       "Pedrera Sant Llorenç Sabadell Vilafranca del Penedès"},
      {1252,
       "Müller Straße 12 Köln Jürgen Größe Ärger Übung François Hélène Noël Crème brûlée Le Havre "
       "Málaga Peña Señor Niño"},
      {1250,
       "Příliš žluťoučký kůň úpěl ďábelské ódy Brno Plzeň Ústí nad Labem České Budějovice Jiří "
       "Dvořák Łódź Kraków"},
      {1251,
       "Иванов Иван Иванович Москва улица Ленина дом Петров Сергей Новосибирск Основные средства "
       "Инвентарный номер"},
      {866,
       "Иванов Иван Иванович Москва улица Ленина дом Петров Сергей Новосибирск Основные средства "
       "Инвентарный номер"},
      {20866,
       "Иванов Иван Иванович Москва улица Ленина дом Петров Сергей Новосибирск Основные средства "
       "Инвентарный номер"},
      {1253, "Αθήνα Θεσσαλονίκη Πάτρα Ηράκλειο Γιώργος Παπαδόπουλος οδός Ερμού Νίκος Κωνσταντίνου"},
      {874, "กรุงเทพมหานคร เชียงใหม่ ภูเก็ต สมชาย ใจดี ถนนสุขุมวิท บริษัท จำกัด"},
      {950, "台北市 中正區 重慶南路 一段 王小明 陳大文 新北市 板橋區 資料庫 測試 地址 電話 姓名"},
      {936, "北京市 海淀区 中关村 大街 王小明 陈大文 上海市 浦东新区 数据库 测试 地址 电话 姓名"},
      {932, "東京都 千代田区 丸の内 山田太郎 鈴木花子 大阪府 データベース テスト 住所 電話番号"},
      {1251, "Иванов Петр"},  // short words of a non-Latin script, not accented Latin
      {866, "Иванов Петр"},
      {65001, "Иванов Müller 北京市"},
  };
  // SCOPED_TRACE tags each failure with the page, since one test runs every sample.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.CodePage);
    const std::string sample = winapi::FromUtf8(c.Utf8, c.CodePage);
    EXPECT_EQ(bde::GuessCodePage(sample), c.CodePage);
  }
}

// 0 stands for no guess, and both empty text and a line of plain ASCII must give it.
TEST(CodePageGuess, AsciiTextIsNotGuessedAt) {
  EXPECT_EQ(bde::GuessCodePage(""), 0);
  EXPECT_EQ(bde::GuessCodePage("Smith John 12 Main Street Springfield\r\n"), 0);
}

// Names in upper or lower case, with an ANSI, OEM or CP prefix, surrounding spaces or a line end,
// map to their page, as does a name like big5. Unknown names, empty text and a bare 8859 give 0,
// while 88591 and 885915 carry the part number.
TEST(CpgFile, NamesAsTheShapefileToolsWriteThem) {
  struct Case {
    const char* Text;
    int CodePage;
  } cases[] = {
      {"UTF-8", 65001},  {"utf8\r\n", 65001}, {"1251", 1251},   {"ANSI 1251", 1251},
      {"CP1251", 1251},  {"OEM 866", 866},    {"88591", 28591}, {"885915", 28605},
      {" big5 \n", 950}, {"klingon", 0},      {"", 0},          {"8859", 0},
  };
  // The failure message shows the text, since the rows have no other label.
  for (const Case& c : cases) EXPECT_EQ(bde::CodePageOfCpgText(c.Text), c.CodePage) << c.Text;
}

}  // namespace
