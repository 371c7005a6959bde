// Every message the programs print is documented: each piece of text that
// goes into a line on standard error, or a fixed line on standard output,
// appears in the documentation (the README and docs/, where the messages
// table is) and in the program's manual page.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string ReadSource(const std::string& path) {
  std::ifstream file(std::string(QUORLIN_SOURCE_DIR) + "/" + path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The README and every file of docs/, one after the other.
std::string ReadDocumentation() {
  std::string text = ReadSource("README.md");
  std::vector<std::string> names;
  for (const auto& entry :
       std::filesystem::directory_iterator(std::string(QUORLIN_SOURCE_DIR) + "/docs")) {
    if (entry.path().extension() == ".md") names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) text += ReadSource("docs/" + name);
  return text;
}

// A manual page as a reader sees it: no font changes, "\-" as "-", "\e"
// as a backslash, no break points ("\:") or zero-width marks ("\&").
std::string ReadManualPage(const std::string& path) {
  std::string page = ReadSource(path);
  page = std::regex_replace(page, std::regex(R"(\\f[BIRP])"), "");
  page = std::regex_replace(page, std::regex(R"(\\-)"), "-");
  page = std::regex_replace(page, std::regex(R"(\\e)"), "\\");
  page = std::regex_replace(page, std::regex(R"(\\[:&])"), "");
  return page;
}

// A text split where a number or a text is put in, its pieces that say
// something on their own.
void AddPieces(std::string text, std::vector<std::string>* pieces) {
  const std::regex conversion("%[-0-9.$]*(?:lld|d|s|X|u)");
  text = std::regex_replace(text, std::regex(R"(\\n$)"), "");
  text = std::regex_replace(text, std::regex(R"(\\(["\\]))"), "$1");
  for (auto part = std::sregex_token_iterator(text.begin(), text.end(), conversion, -1);
       part != std::sregex_token_iterator(); ++part) {
    // Joints such as ": " say nothing on their own.
    std::string piece = *part;
    if (piece.compare(0, 2, ": ") == 0) piece.erase(0, 2);
    if (std::regex_search(piece, std::regex("[A-Za-z]{3}"))) pieces->push_back(piece);
  }
}

// The text pieces of the messages in `source`: every literal handed to an
// error line's Text, the progress line and the texts the words of the
// verdict are formatted from.
std::vector<std::string> MessagePieces(const std::string& source) {
  std::vector<std::string> pieces;
  const std::regex literal(
      R"re((?:\.Text\(|printf\(|snprintf\(text, size,\s*)"((?:[^"\\]|\\.)*)")re");
  for (auto it = std::sregex_iterator(source.begin(), source.end(), literal);
       it != std::sregex_iterator(); ++it) {
    AddPieces((*it)[1], &pieces);
  }
  return pieces;
}

// The catalogue's entries in the sections named, as (identifier, English
// text in C escapes), but the help texts (the manual pages say the same in
// their own words).
std::vector<std::pair<std::string, std::string>> CatalogueEntries(
    const std::vector<std::string>& sections) {
  const std::string catalogue = ReadSource("report/texts.def");
  const std::regex heading(R"(// section: (\w+))");
  const std::regex entry(R"re(TEXT\((k\w+),\s*((?:"(?:[^"\\]|\\.)*"\s*)+)\))re");
  const std::regex literal(R"re("((?:[^"\\]|\\.)*)")re");
  std::vector<std::pair<std::string, std::string>> entries;
  // One section at a time: the headings split the file.
  const auto start = std::sregex_iterator(catalogue.begin(), catalogue.end(), heading);
  for (auto it = start; it != std::sregex_iterator(); ++it) {
    const std::string name = (*it)[1];
    const auto next = std::next(it);
    const size_t from = static_cast<size_t>(it->position() + it->length());
    const size_t to =
        next == std::sregex_iterator() ? catalogue.size() : static_cast<size_t>(next->position());
    if (std::find(sections.begin(), sections.end(), name) == sections.end()) continue;
    const std::string part = catalogue.substr(from, to - from);
    for (auto e = std::sregex_iterator(part.begin(), part.end(), entry);
         e != std::sregex_iterator(); ++e) {
      const std::string id = (*e)[1];
      if (id.size() > 4 && id.compare(id.size() - 4, 4, "Help") == 0) continue;
      std::string text;
      const std::string literals = (*e)[2];
      for (auto l = std::sregex_iterator(literals.begin(), literals.end(), literal);
           l != std::sregex_iterator(); ++l) {
        text += (*l)[1];
      }
      entries.emplace_back(id, text);
    }
  }
  return entries;
}

// The pieces of the English texts of the catalogue's sections named.
std::vector<std::string> CataloguePieces(const std::vector<std::string>& sections) {
  std::vector<std::string> pieces;
  for (const auto& [id, text] : CatalogueEntries(sections)) AddPieces(text, &pieces);
  return pieces;
}

// The Japanese text of each entry of po/ja.po, by identifier.
std::map<std::string, std::string> JapaneseTexts() {
  const std::string po = ReadSource("po/ja.po");
  const std::regex entry(
      R"re(msgctxt "(k\w+)"\nmsgid (?:"(?:[^"\\]|\\.)*"\n)+msgstr ((?:"(?:[^"\\]|\\.)*"\n)+))re");
  const std::regex literal(R"re("((?:[^"\\]|\\.)*)")re");
  std::map<std::string, std::string> texts;
  for (auto e = std::sregex_iterator(po.begin(), po.end(), entry); e != std::sregex_iterator();
       ++e) {
    const std::string literals = (*e)[2];
    std::string text;
    for (auto l = std::sregex_iterator(literals.begin(), literals.end(), literal);
         l != std::sregex_iterator(); ++l) {
      text += (*l)[1];
    }
    texts[(*e)[1]] = text;
  }
  return texts;
}

// A Japanese text split where an argument is put in, its pieces that hold
// two Japanese characters or more, the punctuation around them trimmed.
std::vector<std::string> JapanesePieces(const std::string& text) {
  std::vector<std::string> pieces;
  const std::regex conversion("%[-0-9.$]*(?:lld|d|s|X|u)");
  for (auto part = std::sregex_token_iterator(text.begin(), text.end(), conversion, -1);
       part != std::sregex_token_iterator(); ++part) {
    std::string piece = *part;
    while (!piece.empty() && (piece[0] == ' ' || piece[0] == ':')) piece.erase(0, 1);
    if (std::regex_search(piece, std::regex("[\\x80-\\xff]{6}"))) pieces.push_back(piece);
  }
  return pieces;
}

struct Program {
  const char* name;
  std::vector<std::string> sections;  // of the catalogue
  std::vector<const char*> sources;
  const char* manualPage;
  std::vector<std::string> notItsOwn;  // pieces of shared sources the program never prints
  const char* japaneseManualPage;
  std::vector<std::string> notItsOwnIds;  // the entries those pieces come from
};

// The programs and the sources of their messages.
std::vector<Program> Programs() {
  return {Program{"quorlin",
                  {"quorlin", "shared"},
                  {"report/merge_words.cc"},
                  "man/quorlin.1.in",
                  {"-j needs a number from 1 to 256", "-j needs a number from 1 to 256: "},
                  "man/ja/quorlin.1.in",
                  {"kJobsWithout", "kJobsBad"}},
          Program{"d88info",
                  {"d88info", "shared"},
                  {"extract/disk_report.cc", "report/merge_words.cc"},
                  "man/d88info.1.in",
                  {"-C needs a directory", "cannot read image "},
                  "man/ja/d88info.1.in",
                  {"kDirectoryWithout", "kCannotReadImageN"}}};
}

TEST(MessagesTest, EveryMessageIsInTheDocumentationAndTheManualPage) {
  const std::string readme = ReadDocumentation();
  for (const Program& program : Programs()) {
    const std::string page = ReadManualPage(program.manualPage);
    int pieces = 0;
    std::vector<std::pair<std::string, std::string>> found;  // piece, where
    for (const std::string& piece : CataloguePieces(program.sections)) {
      found.emplace_back(piece, "report/texts.def");
    }
    for (const char* source : program.sources) {
      for (const std::string& piece : MessagePieces(ReadSource(source))) {
        found.emplace_back(piece, source);
      }
    }
    for (const auto& [piece, source] : found) {
      {
        if (std::find(program.notItsOwn.begin(), program.notItsOwn.end(), piece) !=
            program.notItsOwn.end()) {
          continue;
        }
        ++pieces;
        EXPECT_NE(readme.find(piece), std::string::npos)
            << program.name << ": \"" << piece << "\" (" << source
            << ") is not in README.md or docs/";
        EXPECT_NE(page.find(piece), std::string::npos)
            << program.name << ": \"" << piece << "\" (" << source << ") is not in "
            << program.manualPage;
      }
    }
    EXPECT_GT(pieces, 5) << program.name << ": no message found in its sources";
  }
}

// Every Japanese text of a program's messages is in its Japanese manual
// page, as every English one is in the English page.
TEST(MessagesTest, EveryJapaneseMessageIsInTheJapaneseManualPage) {
  const std::map<std::string, std::string> japanese = JapaneseTexts();
  ASSERT_FALSE(japanese.empty()) << "po/ja.po holds no entry";
  for (const Program& program : Programs()) {
    const std::string page = ReadManualPage(program.japaneseManualPage);
    int pieces = 0;
    for (const auto& [id, english] : CatalogueEntries(program.sections)) {
      if (std::find(program.notItsOwnIds.begin(), program.notItsOwnIds.end(), id) !=
          program.notItsOwnIds.end()) {
        continue;
      }
      const auto translation = japanese.find(id);
      ASSERT_NE(translation, japanese.end()) << id << " has no Japanese text in po/ja.po";
      for (const std::string& piece : JapanesePieces(translation->second)) {
        ++pieces;
        EXPECT_NE(page.find(piece), std::string::npos)
            << program.name << ": \"" << piece << "\" (" << id << ") is not in "
            << program.japaneseManualPage;
      }
    }
    EXPECT_GT(pieces, 5) << program.name << ": no Japanese message found";
  }
}

// A source that writes lines on standard error, or formats the words of
// the verdict, takes its texts from the catalogue, or is one the test
// above reads: a message in a new file is checked too. Outside report/ (and extract/'s words of the
// verdict) no source writes one: the programs say what happened with report/'s lines.
TEST(MessagesTest, EveryFileWithMessagesIsRead) {
  std::vector<std::string> read;
  for (const Program& program : Programs()) {
    for (const char* source : program.sources) read.push_back(source);
  }
  for (const char* room : {"tool", "report", "extract", "platform", "d88", "web"}) {
    const std::filesystem::path dir = std::filesystem::path(QUORLIN_SOURCE_DIR) / room;
    for (const auto& file : std::filesystem::directory_iterator(dir)) {
      const std::string name = std::string(room) + "/" + file.path().filename().string();
      if (file.path().extension() != ".cc" || name.find("_test.cc") != std::string::npos ||
          name == "report/error_line.cc") {
        continue;
      }
      const std::string source = ReadSource(name);
      const bool writesMessages = source.find("ErrorLine") != std::string::npos ||
                                  source.find("snprintf(text, size,") != std::string::npos;
      if (writesMessages && std::find(read.begin(), read.end(), name) == read.end()) {
        EXPECT_EQ(MessagePieces(source), std::vector<std::string>())
            << name << " types message texts of its own, outside the catalogue";
      }
    }
  }
}

}  // namespace
