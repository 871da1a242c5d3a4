#include "tests/support/elf.h"

#include <cstddef>
#include <elf.h>

// The unsigned number of size bytes at offset at of image, in the file's byte order.
static uint64_t number_at(const std::string& image, size_t at, size_t size, bool big_endian)
{
    uint64_t value = 0;
    for (size_t i = 0; i < size; i++) {
        size_t k = big_endian ? i : size - 1 - i;
        value = value << 8 | static_cast<unsigned char>(image[at + k]);
    }
    return value;
}

ElfFacts elf_facts(const std::string& image)
{
    ElfFacts facts;
    if (image.size() < sizeof(Elf32_Ehdr) || image.compare(0, SELFMAG, ELFMAG) != 0)
        return facts;
    facts.wide = image[EI_CLASS] == ELFCLASS64;
    facts.big_endian = image[EI_DATA] == ELFDATA2MSB;
    if (facts.wide && image.size() < sizeof(Elf64_Ehdr))
        return facts;
    auto field = [&](size_t at, size_t size) { return number_at(image, at, size, facts.big_endian); };
    facts.machine = static_cast<uint16_t>(field(offsetof(Elf32_Ehdr, e_machine), 2));
    // Where the program headers are and how many: the fields differ in place and width.
    uint64_t table =
        facts.wide ? field(offsetof(Elf64_Ehdr, e_phoff), 8) : field(offsetof(Elf32_Ehdr, e_phoff), 4);
    size_t entry_size = facts.wide ? field(offsetof(Elf64_Ehdr, e_phentsize), 2)
                                   : field(offsetof(Elf32_Ehdr, e_phentsize), 2);
    size_t entries =
        facts.wide ? field(offsetof(Elf64_Ehdr, e_phnum), 2) : field(offsetof(Elf32_Ehdr, e_phnum), 2);
    size_t least = facts.wide ? sizeof(Elf64_Phdr) : sizeof(Elf32_Phdr);
    if (entry_size < least || table > image.size() || entries > (image.size() - table) / entry_size)
        return facts;
    for (size_t i = 0; i < entries; i++)
        if (field(table + i * entry_size, 4) == PT_INTERP)  // p_type leads in both forms
            facts.interpreter = true;
    facts.valid = true;
    return facts;
}
