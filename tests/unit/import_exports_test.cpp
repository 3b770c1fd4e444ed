// The importer module shows the viewer its entry points and nothing else: its dynamic symbol
// table, read from the ELF file itself, defines exactly those two.
#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "import/import_module.h"

namespace {

// The names the dynamic symbol table of the 64-bit ELF file in `bytes` defines (a section index
// other than SHN_UNDEF); false with the reason when the file is not one.
bool definedDynamicSymbols(const std::vector<char>& bytes, std::set<std::string>& names,
                           std::string& why) {
  auto fits = [&bytes](uint64_t offset, uint64_t size) {
    return offset <= bytes.size() && size <= bytes.size() - offset;
  };
  Elf64_Ehdr header;
  if (!fits(0, sizeof header) || std::memcmp(bytes.data(), ELFMAG, SELFMAG) != 0 ||
      bytes[EI_CLASS] != ELFCLASS64) {
    why = "not a 64-bit ELF file";
    return false;
  }
  std::memcpy(&header, bytes.data(), sizeof header);
  std::vector<Elf64_Shdr> sections(header.e_shnum);
  if (header.e_shentsize != sizeof(Elf64_Shdr) ||
      !fits(header.e_shoff, uint64_t{header.e_shnum} * sizeof(Elf64_Shdr))) {
    why = "section headers out of the file";
    return false;
  }
  std::memcpy(sections.data(), bytes.data() + header.e_shoff, sections.size() * sizeof(Elf64_Shdr));
  for (const Elf64_Shdr& table : sections) {
    if (table.sh_type != SHT_DYNSYM) continue;
    if (table.sh_link >= sections.size() || !fits(table.sh_offset, table.sh_size)) {
      why = "the dynamic symbol table is out of the file";
      return false;
    }
    const Elf64_Shdr& strings = sections[table.sh_link];
    if (!fits(strings.sh_offset, strings.sh_size)) {
      why = "the dynamic string table is out of the file";
      return false;
    }
    for (uint64_t at = 0; at + sizeof(Elf64_Sym) <= table.sh_size; at += sizeof(Elf64_Sym)) {
      Elf64_Sym symbol;
      std::memcpy(&symbol, bytes.data() + table.sh_offset + at, sizeof symbol);
      if (symbol.st_shndx == SHN_UNDEF || symbol.st_name >= strings.sh_size) continue;
      const char* name = bytes.data() + strings.sh_offset + symbol.st_name;
      names.insert(std::string(name, strnlen(name, strings.sh_size - symbol.st_name)));
    }
    return true;
  }
  why = "no dynamic symbol table";
  return false;
}

TEST(ImportModule, ExportsItsEntryPointsAndNothingElse) {
  std::ifstream in(IMPORT_MODULE_FILE, std::ios::binary);
  ASSERT_TRUE(in) << IMPORT_MODULE_FILE;
  const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
  std::set<std::string> names;
  std::string why;
  ASSERT_TRUE(definedDynamicSymbols(bytes, names, why)) << IMPORT_MODULE_FILE << ": " << why;
  const std::set<std::string> entryPoints = {kImportAbiSymbol, kImportModelSymbol};
  std::string extra;
  for (const std::string& name : names)
    if (!entryPoints.count(name)) extra += " " + name;
  EXPECT_EQ(extra, "") << "exported beside the entry points";
  for (const std::string& name : entryPoints) EXPECT_EQ(names.count(name), 1u) << name;
}

}  // namespace
