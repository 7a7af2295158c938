#pragma once
// The titles printed on the book's pages, as a person reads them ("Monster Volleyball"), by
// image target name; the renderer prints them on the pages' pictures and the window's key table
// lists the pages by them.

#include <string>
#include <string_view>

// "" for a name that is not a page of the book.
std::string PageTitleOf(std::string_view targetName);
// "the booklet" or "the book" (the full book), by target name.
std::string_view PageEditionOf(std::string_view targetName);
