#!/usr/bin/python3
"""The expected-CSV rules the comparers share: how a value's kind is told by
its shape, and when a reader's value counts as the expected one."""
import datetime
import hashlib
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import expected as rules  # noqa: E402


class ExpectedTest(unittest.TestCase):
    def test_kinds_by_shape(self):
        for text, kind in [("", "null"), ("true", "logical"), ("false", "logical"), ("True", "text"),
                           ("bin:3:abcd", "binary"), ("hex:00ff", "hex"), ("2002-03-05", "date"),
                           ("-0001-12-31", "date"), ("2002-03-05 14:07:30.5", "timestamp"),
                           ("08:29:59.999", "time"), ("-12.5", "number"), ("1e-05", "number"),
                           ("134.85000000000002", "number"), ("12:30", "text"), ("2002-3-5", "text"),
                           ("1,5", "text")]:
            with self.subTest(text=text):
                self.assertEqual(rules.parse(text).kind, kind)

    def test_moments(self):
        self.assertEqual(rules.parse("2002-03-05 14:07:30.250").moment(),
                         datetime.datetime(2002, 3, 5, 14, 7, 30, 250000))
        self.assertEqual(rules.parse("2002-03-05").moment(), datetime.datetime(2002, 3, 5))
        self.assertEqual(rules.parse("08:29:59.999").moment(), datetime.datetime(1899, 12, 30, 8, 29, 59, 999000))
        self.assertEqual(rules.parse("08:29:59.999").clock(), "08:29:59")
        for before in ("-0001-12-31", "0000-01-01 00:00:00"):
            self.assertTrue(rules.parse(before).before_year_one)
            self.assertIsNone(rules.parse(before).moment())
        self.assertFalse(rules.parse("0001-01-01").before_year_one)

    def test_numbers_match_to_15_digits_or_a_currency_rounding(self):
        for want, got, same in [(134.85000000000002, 134.85, True), (1e15, 1e15 + 0.5, True),
                                (0.123456789, 0.1235, True), (2.5, 2.50006, False),
                                (1e12, 1e12 + 2000, False), (0.0, 1e-13, True), (-1.5, 1.5, False)]:
            with self.subTest(want=want, got=got):
                self.assertEqual(rules.numbers_match(want, got), same)

    def test_binary_values_with_or_without_the_picture_header(self):
        image = b"GIF87a image"
        expected = f"bin:{len(image)}:{hashlib.sha256(image).hexdigest()[:16]}"
        stored = b"\x01\x00\x00\x01" + len(image).to_bytes(4, "little") + image
        self.assertTrue(rules.binary_matches(expected, image))
        self.assertFalse(rules.binary_matches(expected, image[:-1] + b"!"))
        self.assertFalse(rules.binary_matches(expected, stored))
        self.assertTrue(rules.binary_matches(expected, stored, picture_header=True))

    def test_columns_a_reader_finds_by_name_and_text_the_code_page_holds(self):
        self.assertEqual(rules.ambiguous_columns(["Name", "NAME", "Größe", "GRÖSSE", "名", "字"]), {1, 5})
        self.assertTrue(rules.representable("Müller \x81"))
        self.assertFalse(rules.representable("名"))
        self.assertEqual(rules.lines("a\r\nb\rc\n"), "a\nb\nc\n")


if __name__ == "__main__":
    unittest.main()
