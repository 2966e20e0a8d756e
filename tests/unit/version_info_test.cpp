// The version block reader against hand-built ELF files: a sound one, and copies of it with
// one header made to point outside the file or at the wrong thing. What the block routines
// give a caller is held to the system's own in version_record_cases.h.
#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "framework/version_record.h"
#include "temp_folder.h"
#include "version_numbers.h"

namespace {

// One section to lay out. With type SHT_NOBITS the constructor writes none of its contents but
// still gives their length as the section size.
struct Section {
    std::string name;
    std::string contents;
    Elf64_Word type = SHT_PROGBITS;
};

// The record's raw in-memory bytes, used as section contents so the file holds exactly what the
// reader copies back.
std::string RecordBytes(const VS_FIXEDFILEINFO& record) {
    return std::string(reinterpret_cast<const char*>(&record), sizeof(record));
}

// An ELF file as the linker lays one out: header, section contents, the section-name table
// and at the end the section header table, whose entry 0 is the null section.
class ElfImage {
public:
    // Appends bytes in file order, so each section's offset is the file length at the moment it is
    // appended. The ELF header is filled in last, once the header table's offset is known.
    explicit ElfImage(const std::vector<Section>& sections) {
        // Zeroed room for the ELF header, so the first section starts at offset
        // sizeof(Elf64_Ehdr), which is 64.
        m_bytes.assign(sizeof(Elf64_Ehdr), '\0');
        // Offset 0 of the name table is the empty name, which the null entry and any header with
        // sh_name 0 refer to.
        std::string names(1, '\0');
        std::vector<Elf64_Shdr> headers(1, Elf64_Shdr{});
        for (const Section& section : sections) {
            Elf64_Shdr header{};
            header.sh_name = static_cast<Elf64_Word>(names.size());
            header.sh_type = section.type;
            // For SHT_NOBITS this is where the contents would start, though nothing is written
            // there.
            header.sh_offset = m_bytes.size();
            header.sh_size = section.contents.size();
            names += section.name + '\0';
            if (section.type != SHT_NOBITS) m_bytes += section.contents;
            headers.push_back(header);
        }
        Elf64_Shdr namesHeader{};
        // The name table's own name comes after the names of all sections.
        namesHeader.sh_name = static_cast<Elf64_Word>(names.size());
        names += std::string(".shstrtab") + '\0';
        namesHeader.sh_type = SHT_STRTAB;
        namesHeader.sh_offset = m_bytes.size();
        namesHeader.sh_size = names.size();
        m_bytes += names;
        headers.push_back(namesHeader);
        // Rounds the length up to a multiple of 8 so the header table is aligned: 101 bytes become
        // 104, and 104 stays 104.
        m_bytes.resize((m_bytes.size() + 7) / 8 * 8, '\0');

        Elf64_Ehdr header{};
        std::memcpy(header.e_ident, ELFMAG, SELFMAG);
        header.e_ident[EI_CLASS] = ELFCLASS64;
        header.e_ident[EI_DATA] = ELFDATA2LSB;
        header.e_ident[EI_VERSION] = EV_CURRENT;
        header.e_type = ET_EXEC;
        header.e_machine = EM_X86_64;
        header.e_version = EV_CURRENT;
        header.e_ehsize = sizeof(Elf64_Ehdr);
        header.e_shoff = m_bytes.size();
        header.e_shentsize = sizeof(Elf64_Shdr);
        header.e_shnum = static_cast<Elf64_Half>(headers.size());
        // The name table's header was pushed last, so its index is the count minus one: 4 for the
        // sound image.
        header.e_shstrndx = static_cast<Elf64_Half>(headers.size() - 1);
        // Overwrites the zeroed placeholder written first.
        std::memcpy(m_bytes.data(), &header, sizeof(header));
        for (const Elf64_Shdr& entry : headers) {
            m_bytes.append(reinterpret_cast<const char*>(&entry), sizeof(entry));
        }
    }

    Elf64_Ehdr Header() const {
        Elf64_Ehdr header;
        std::memcpy(&header, m_bytes.data(), sizeof(header));
        return header;
    }
    void SetHeader(const Elf64_Ehdr& header) {
        std::memcpy(m_bytes.data(), &header, sizeof(header));
    }

    Elf64_Shdr SectionHeader(std::size_t index) const {
        Elf64_Shdr header;
        // The position comes from whatever e_shoff the image holds now, so moving e_shoff moves
        // where entries are read and written. Each spoiler in the hostile test changes either the
        // ELF header or section entries, never both.
        std::memcpy(&header, m_bytes.data() + Header().e_shoff + index * sizeof(header),
                    sizeof(header));
        return header;
    }
    void SetSectionHeader(std::size_t index, const Elf64_Shdr& header) {
        std::memcpy(m_bytes.data() + Header().e_shoff + index * sizeof(header), &header,
                    sizeof(header));
    }

    // Cases edit the bytes directly through this, and it is what WriteFile puts on disk.
    std::string& bytes() { return m_bytes; }

private:
    std::string m_bytes;
};

// The tests expect this record to read back as the text 1.2.3.4.
constexpr VS_FIXEDFILEINFO kRecord = MakeFixedFileInfo(1, 2, 3, 4);

// Section 1 carries the record; section 2 is the name table.
ElfImage SoundImage() {
    return ElfImage({{".rodata", "some constant data"},
                     {VERSION_RECORD_SECTION, RecordBytes(kRecord)},
                     {".data", "more"}});
}
// Entry 0 is the null header, so the three sections take entries 1 to 3 and the name table takes
// entry 4. That puts the record at entry 2.
constexpr std::size_t kRecordIndex = 2;
constexpr std::size_t kNamesIndex = 4;

// Gives 1 when a version was read and 0 otherwise, as the tests below expect.
int ReadVersion(const std::string& path, CString& text) {
    return GetFileVersionString(path.c_str(), text);
}

TEST(VersionInfo, ReadsTheRecordOfASoundFile) {
    TempFolder temp;
    ElfImage image = SoundImage();
    WriteFile(temp / "program", image.bytes());
    // The size query reports the record section's length plus 8.
    EXPECT_EQ(GetFileVersionInfoSizeA((temp / "program").c_str(), nullptr),
              sizeof(VS_FIXEDFILEINFO) + 8);
    // Preset so that it is plain whether the call wrote the text.
    CString text = "untouched";
    EXPECT_EQ(ReadVersion(temp / "program", text), 1);
    EXPECT_EQ(text, "1.2.3.4");
}

struct HostileCase {
    const char* what;
    // Damages a freshly built sound image in one way. The string beside it names the case in
    // failure messages.
    std::function<void(ElfImage&)> spoil;
};

TEST(VersionInfo, AnyHeaderPointingOutsideTheFileOrAtTheWrongThingGivesNothing) {
    const std::size_t record = kRecordIndex;
    const std::size_t names = kNamesIndex;
    // Wraps a change to the ELF header in a spoiler that reads the header, changes it and writes
    // it back.
    auto header = [](auto change) {
        return [change](ElfImage& image) {
            Elf64_Ehdr h = image.Header();
            change(h);
            image.SetHeader(h);
        };
    };
    // Does the same for one section entry. The change also gets the file length, so offsets and
    // sizes can be set relative to the end of the file.
    auto section = [](std::size_t index, auto change) {
        return [index, change](ElfImage& image) {
            Elf64_Shdr h = image.SectionHeader(index);
            change(h, image.bytes().size());
            image.SetSectionHeader(index, h);
        };
    };
    // Each case differs from the sound image by one change. Adding 8 to e_shoff leaves the last
    // entry's final 8 bytes outside the file, since the table ends the file. Setting e_shoff to ~0
    // - 8 makes the table's offset plus length wrap. 40 is not sizeof(Elf64_Shdr), which is 64.
    // Pointing e_shstrndx at the record gives a name table that is not SHT_STRTAB.
    const HostileCase cases[] = {
        {"not ELF magic", header([](Elf64_Ehdr& h) { h.e_ident[EI_MAG1] = 'e'; })},
        {"the other class", header([](Elf64_Ehdr& h) { h.e_ident[EI_CLASS] = ELFCLASS32; })},
        {"the other byte order", header([](Elf64_Ehdr& h) { h.e_ident[EI_DATA] = ELFDATA2MSB; })},
        {"an unknown ELF version", header([](Elf64_Ehdr& h) { h.e_ident[EI_VERSION] = 7; })},
        {"no section table", header([](Elf64_Ehdr& h) { h.e_shoff = 0; })},
        {"section table past the end", header([](Elf64_Ehdr& h) { h.e_shoff += 1 << 20; })},
        {"section table offset wraps", header([](Elf64_Ehdr& h) { h.e_shoff = ~Elf64_Off{0} - 8; })},
        {"section table runs past the end", header([](Elf64_Ehdr& h) { h.e_shoff += 8; })},
        {"more sections than the file holds", header([](Elf64_Ehdr& h) { h.e_shnum = 0xFF00; })},
        {"odd section header size", header([](Elf64_Ehdr& h) { h.e_shentsize = 40; })},
        {"name table index out of range", header([](Elf64_Ehdr& h) { h.e_shstrndx = h.e_shnum; })},
        {"name table is not a string table",
         header([](Elf64_Ehdr& h) { h.e_shstrndx = kRecordIndex; })},
        {"name table past the end",
         section(names, [](Elf64_Shdr& h, std::size_t size) { h.sh_offset = size + 1; })},
        {"name table runs past the end",
         section(names, [](Elf64_Shdr& h, std::size_t) { h.sh_size = ~Elf64_Xword{0}; })},
        {"record name offset outside the name table",
         section(record, [](Elf64_Shdr& h, std::size_t) { h.sh_name = 0x7FFFFFF0; })},
        {"record name cut by the end of the name table",
         [](ElfImage& image) {
             // Shortens the name table so it ends right after the record name's characters,
             // leaving that name's terminating NUL outside the table.
             Elf64_Shdr table = image.SectionHeader(kNamesIndex);
             Elf64_Shdr h = image.SectionHeader(kRecordIndex);
             table.sh_size = h.sh_name + std::strlen(VERSION_RECORD_SECTION);
             image.SetSectionHeader(kNamesIndex, table);
             // The name that follows must not be what makes the record unreadable.
             Elf64_Shdr last = image.SectionHeader(3);
             // Entry 3's name also starts past the new end. Offset 0 points it at the empty name,
             // which is still inside the table.
             last.sh_name = 0;
             image.SetSectionHeader(3, last);
         }},
        {"record past the end",
         section(record, [](Elf64_Shdr& h, std::size_t size) { h.sh_offset = size; })},
        {"record runs past the end",
         section(record, [](Elf64_Shdr& h, std::size_t size) { h.sh_size = size; })},
        {"record offset plus size wraps",
         section(record, [](Elf64_Shdr& h, std::size_t) { h.sh_size = ~Elf64_Xword{0} - 4; })},
        {"record without contents in the file",
         section(record, [](Elf64_Shdr& h, std::size_t) { h.sh_type = SHT_NOBITS; })},
        {"record shorter than the fixed record",
         section(record, [](Elf64_Shdr& h, std::size_t) { --h.sh_size; })},
        {"record without its signature",
         [](ElfImage& image) {
             // The first field of VS_FIXEDFILEINFO is its signature. Flipping the low bit of its
             // first byte spoils the signature while every size and offset stays sound.
             const Elf64_Shdr h = image.SectionHeader(kRecordIndex);
             image.bytes()[h.sh_offset] ^= 0x01;
         }},
    };
    TempFolder temp;
    // Every case starts from a fresh sound image and overwrites the same file, so no damage
    // carries over to the next case.
    for (const HostileCase& c : cases) {
        ElfImage image = SoundImage();
        c.spoil(image);
        WriteFile(temp / "program", image.bytes());
        CString text = "untouched";
        EXPECT_EQ(ReadVersion(temp / "program", text), 0) << c.what;
        // A failed read must leave the caller's text as it was.
        EXPECT_EQ(text, "untouched") << c.what;
    }
}

TEST(VersionInfo, TheRecordIsFoundByItsWholeName) {
    const std::string record = RecordBytes(kRecord);
    const std::string name = VERSION_RECORD_SECTION;
    TempFolder temp;
    // The list adds one character, drops the last or first character, and tries another name and
    // the empty name. None of them may be taken for the record.
    for (const std::string& other : {name + "x", name.substr(0, name.size() - 1), name.substr(1),
                                     std::string(".FILEVERSION"), std::string()}) {
        ElfImage image({{other, record}});
        WriteFile(temp / "program", image.bytes());
        EXPECT_EQ(GetFileVersionInfoSizeA((temp / "program").c_str(), nullptr), 0u)
            << "section name \"" << other << "\"";
    }
    // The first section of that name is the record.
    ElfImage twice(
        {{".a", "x"}, {name, RecordBytes(MakeFixedFileInfo(5, 6, 7, 8))}, {name, record}});
    WriteFile(temp / "program", twice.bytes());
    CString text;
    EXPECT_EQ(ReadVersion(temp / "program", text), 1);
    EXPECT_EQ(text, "5.6.7.8");
}

TEST(VersionInfo, ExtendedSectionNumberingIsFollowed) {
    ElfImage image = SoundImage();
    Elf64_Ehdr h = image.Header();
    // Under ELF extended numbering, a header count of 0 means the real count is in entry 0's
    // sh_size. A name-table index of SHN_XINDEX means the real index is in entry 0's sh_link.
    Elf64_Shdr first = image.SectionHeader(0);
    first.sh_size = h.e_shnum;
    first.sh_link = h.e_shstrndx;
    h.e_shnum = 0;
    h.e_shstrndx = SHN_XINDEX;
    // e_shoff is unchanged, so entry 0 is still found where SetSectionHeader writes it.
    image.SetHeader(h);
    image.SetSectionHeader(0, first);
    TempFolder temp;
    WriteFile(temp / "program", image.bytes());
    CString text;
    EXPECT_EQ(ReadVersion(temp / "program", text), 1);
    EXPECT_EQ(text, "1.2.3.4");

    // The same with a count that claims more headers than the file holds.
    first.sh_size = 1u << 30;
    // e_shnum stays 0 from above, so only the count in entry 0 changes. 1 << 30 entries of 64
    // bytes would need 64 GiB.
    image.SetSectionHeader(0, first);
    WriteFile(temp / "program", image.bytes());
    text = "untouched";
    EXPECT_EQ(ReadVersion(temp / "program", text), 0);
    EXPECT_EQ(text, "untouched");
}

TEST(VersionInfo, ABlockLargerThanTheReadersRoomIsNotRead) {
    // The block is the section plus an 8-byte header; the reader has 8,192 bytes of room.
    struct SizeCase {
        std::size_t sectionSize;
        int expected;
    };
    // 8192 - 8 gives a block of exactly 8192 bytes, which fits. 8192 - 7 gives 8193, one byte
    // over.
    const SizeCase cases[] = {{8192 - 8, 1}, {8192 - 7, 0}, {64 * 1024, 0}};
    TempFolder temp;
    for (const SizeCase& c : cases) {
        std::string contents = RecordBytes(kRecord);
        // The record stays at the start and the rest is filler, so a block that is read still
        // gives 1.2.3.4.
        contents.resize(c.sectionSize, '\x5a');
        ElfImage image({{VERSION_RECORD_SECTION, contents}});
        WriteFile(temp / "program", image.bytes());
        // The size query reports the whole block even when it is too large to read.
        EXPECT_EQ(GetFileVersionInfoSizeA((temp / "program").c_str(), nullptr), c.sectionSize + 8);
        CString text = "untouched";
        EXPECT_EQ(ReadVersion(temp / "program", text), c.expected) << c.sectionSize;
        EXPECT_EQ(text, c.expected == 1 ? "1.2.3.4" : "untouched") << c.sectionSize;
    }
}

}  // namespace
