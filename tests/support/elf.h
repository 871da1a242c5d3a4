// What the tests ask of an ELF file: its kind (class, byte order, machine) and whether
// it names a dynamic loader. Reads 32- and 64-bit files of either byte order, so that
// the same checks hold on every architecture the tests are built for.
#pragma once

#include <cstdint>
#include <string>

struct ElfFacts {
    bool valid = false;  // an ELF file whose headers lie within it
    bool wide = false;  // 64-bit (ELFCLASS64), else 32-bit
    bool big_endian = false;
    uint16_t machine = 0;  // e_machine
    bool interpreter = false;  // a PT_INTERP entry: started by a dynamic loader
};

// The facts of image, the bytes of an ELF file.
ElfFacts elf_facts(const std::string& image);
