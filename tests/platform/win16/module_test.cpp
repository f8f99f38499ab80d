/*
 * Exercises the win16 module loader from both sides: LoadLibrary really opens a library and runs
 * its entry, while inspectModule and readModuleImage take the same facts from the file's bytes.
 * The good module is checked for its description, exports, resources and reference count, and the
 * faulty builds for their error code and the text in lastLoadError. Later tests copy a module into
 * memory, patch single ELF or descriptor fields and expect a refusal. The source of those copies
 * aborts when opened, so a loader that ran it would end the whole test process. Handles below 32
 * are error codes throughout.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include <elf.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/win16/host_api.h"
#include "platform/win16/module_descriptor.h"

namespace {

// The step through void (*)() uses the generic function type that GCC accepts in function casts
// without a warning. T must be the callee's real signature, since nothing checks it and a call
// through a wrong type is undefined.
template <typename T>
T as(FARPROC proc)
{
    return reinterpret_cast<T>(reinterpret_cast<void (*)()>(proc));
}

// Lives at namespace scope because the module's hook is a plain function pointer and cannot carry
// captured state. A test that reads it has to clear it first.
std::vector<INT> gWepCalls;
void recordWep(INT code)
{
    gWepCalls.push_back(code);
}

// One loaded module, freed on the way out.
class Loaded {
public:
    // Does not report a failed load: get() then returns the error code, so a test must assert that
    // it is at least 32 before it calls through proc().
    explicit Loaded(const char* path) : instance_(LoadLibrary(path)) {}
    ~Loaded()
    {
        // Anything below 32 is an error code rather than a handle, so there is nothing to release.
        if (instance_ >= 32) FreeLibrary(instance_);
    }
    HINSTANCE get() const { return instance_; }
    // An unknown name gives a null pointer, and calling the result without a check would crash the
    // test.
    template <typename T>
    T proc(const char* name) const
    {
        return as<T>(GetProcAddress(instance_, name));
    }

private:
    HINSTANCE instance_;
};

TEST(Win16Modules, LoadsAGoodModuleAndDescribesIt)
{
    Loaded m(MODULE_GOOD_PATH);
    ASSERT_GE(m.get(), 32) << win16::lastLoadError();
    EXPECT_EQ(win16::lastLoadError(), "");
    EXPECT_EQ(m.proc<HINSTANCE (*)()>("TmInstance")(), m.get());  // the entry got the instance
    // 2048 is the heap size in the module's descriptor, which the entry received as its third
    // argument and stored.
    EXPECT_EQ(m.proc<WORD (*)()>("TmHeapSeen")(), 2048);
    EXPECT_TRUE(m.proc<BOOL (*)()>("TmEntrySawResource")());  // resources exist when the entry runs

    const win16::ModuleInfo* info = win16::moduleInfo(m.get());
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->moduleName, "FX");
    EXPECT_EQ(info->description, "Test Module");
    EXPECT_EQ(info->expectedWinVersion, 0x030A);
    EXPECT_EQ(info->dataFlags, 1);
    EXPECT_EQ(info->heapSize, 2048);
    ASSERT_EQ(info->exports.size(), 7u);
    EXPECT_EQ(info->exports[0].ordinal, 1);
    EXPECT_EQ(info->exports[0].name, "WEP");
    // The export table's public name is expected here, not the symbol TmDlgProc that implements
    // it.
    EXPECT_EQ(info->exports[6].name, "DLGPROC");
    ASSERT_EQ(info->resources.size(), 3u);
    EXPECT_EQ(info->resources[2].type, 256);
    EXPECT_EQ(info->resources[2].id, 101);
    // RES_MOVEABLE | RES_PRELOAD, as the third entry of the module's resource table sets them.
    EXPECT_EQ(info->resources[2].flags, 0x0050);
    ASSERT_EQ(info->resources[2].bytes.size(), 32u);
    EXPECT_EQ(info->resources[2].bytes[1], 0xBB);

    char name[512];
    EXPECT_EQ(GetModuleFileName(m.get(), name, sizeof name), static_cast<INT>(std::strlen(MODULE_GOOD_PATH)));
    EXPECT_STREQ(name, MODULE_GOOD_PATH);
    // A buffer of 5 takes four characters and the terminating zero, and the result counts the
    // characters without that zero.
    EXPECT_EQ(GetModuleFileName(m.get(), name, 5), 4);
    EXPECT_EQ(std::string(name), std::string(MODULE_GOOD_PATH).substr(0, 4));
    // A stock brush is a handle of another kind, so the lookup has to tell modules from other
    // objects and not just test for a nonzero value.
    EXPECT_EQ(win16::moduleInfo(GetStockObject(WHITE_BRUSH)), nullptr);
}

TEST(Win16Modules, RefusesWhatIsNoGoodModuleWithAReason)
{
    const auto text = std::filesystem::temp_directory_path() / "win16_module_test_text.so";
    std::ofstream(text) << "this is not a library\n";
    const auto truncated = std::filesystem::temp_directory_path() / "win16_module_test_short.so";
    // The literal is split because E is a hexadecimal digit and would otherwise be taken into the
    // \x escape. The three bytes stop one short of the four-byte ELF magic. The temporary stream
    // closes at the end of the statement, so the bytes are on disk before the load.
    std::ofstream(truncated) << "\x7f"
                                "EL";
    // Opening a FIFO to read it would wait for a writer that never comes.
    const auto fifo = std::filesystem::temp_directory_path() / ("win16_module_test_fifo" + std::to_string(::getpid()));
    // mkfifo fails on a path that exists, so the process id in the name keeps parallel runs from
    // colliding.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The reason is only a fragment to search for in the full message, while the code has to match
    // exactly.
    struct Case {
        std::string path;
        HINSTANCE code;
        const char* reason;
    };
    // The codes fall into groups: 2 when no file is found, 11 when the file is no usable module at
    // all, 20 when the descriptor is readable but its contents or its entry are refused, and 10
    // for a module that wants a later Windows.
    const Case cases[] = {
        {"/nonexistent/dir/wave.so", 2, "No such file"},
        {"", 2, "no file name"},
        {text.string(), 11, "not an ELF shared library"},
        {truncated.string(), 11, "not an ELF shared library"},
        {"/", 11, "not a file"},
        {fifo.string(), 11, "not a file"},
        {MODULE_NODESCRIPTOR_PATH, 11, "no module descriptor"},
        // Recognised from the file alone: opening any of these would abort the test.
        {MODULE_ABORTING_PATH, 11, "no module descriptor"},
        {MODULE_ABORTINGBADMAGIC_PATH, 11, "bad module descriptor magic"},
        {MODULE_ABORTINGBADVERSION_PATH, 11, "descriptor version 99"},
        {MODULE_BADVERSION_PATH, 11, "descriptor version 99"},
        {MODULE_NOTFX_PATH, 20, "\"NOTFX\" is not FX"},
        {MODULE_NOEXPORT_PATH, 20, "\"TmNotThere\" (ordinal 8) is missing"},
        {MODULE_PASTEND_PATH, 20, "resource type 10 id 30001 (1048576 bytes) lies outside the file"},
        {MODULE_NOBYTES_PATH, 20, "resource without bytes"},
        {MODULE_TWICE_PATH, 20, "resource type 256 id 101 appears twice"},
        {MODULE_NOENTRY_PATH, 20, "library entry \"TmNoSuchEntry\" is missing"},
        {MODULE_REPEATEDORDINAL_PATH, 20, "bad or repeated export ordinal 2"},
        {MODULE_LATERWINDOWS_PATH, 10, "needs a later Windows version"},
        {MODULE_SHARING_PATH, 20, "the resources claim more bytes than the file holds"},
        {MODULE_ENTRYFAILS_PATH, 20, "entry refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(LoadLibrary(c.path.c_str()), c.code);
        // Copied now because inspectModule below sets the last error again, and the two texts are
        // then compared.
        const std::string loading = win16::lastLoadError();
        EXPECT_NE(loading.find(c.reason), std::string::npos) << loading;
        // Read as data, the file is refused alike; only running the entry
        // tells that it refuses to start.
        if (std::string(c.path) == MODULE_ENTRYFAILS_PATH) continue;
        win16::ModuleImage image;
        EXPECT_EQ(win16::inspectModule(c.path.c_str(), image), c.code);
        EXPECT_EQ(win16::lastLoadError(), loading);
    }
    std::filesystem::remove(text);
    std::filesystem::remove(truncated);
    std::filesystem::remove(fifo);
    // A success clears the reason.
    Loaded good(MODULE_GOOD_PATH);
    // The loop's last load failed, so an empty text below shows that this load reset it.
    ASSERT_GE(good.get(), 32);
    EXPECT_EQ(win16::lastLoadError(), "");
}

// The module as LoadLibrary describes it, read from the file alone: a
// module whose code would abort this process is read without harm.
TEST(Win16Modules, InspectingAModuleReadsWhatLoadingShowsAndRunsNothing)
{
    win16::ModuleImage read;
    // Success is 0 here, whereas LoadLibrary reports success with a handle of 32 or more.
    ASSERT_EQ(win16::inspectModule(MODULE_GOOD_PATH, read), 0u) << win16::lastLoadError();
    EXPECT_EQ(win16::lastLoadError(), "");
    Loaded m(MODULE_GOOD_PATH);
    ASSERT_GE(m.get(), 32) << win16::lastLoadError();
    const win16::ModuleInfo& loaded = *win16::moduleInfo(m.get());
    EXPECT_EQ(read.info.fileName, loaded.fileName);
    EXPECT_EQ(read.info.moduleName, loaded.moduleName);
    EXPECT_EQ(read.info.description, loaded.description);
    EXPECT_EQ(read.info.expectedWinVersion, loaded.expectedWinVersion);
    EXPECT_EQ(read.info.dataFlags, loaded.dataFlags);
    EXPECT_EQ(read.info.heapSize, loaded.heapSize);
    // Asserted, not just expected, because the loop indexes both lists with the same i.
    ASSERT_EQ(read.info.exports.size(), loaded.exports.size());
    for (std::size_t i = 0; i < loaded.exports.size(); ++i) {
        EXPECT_EQ(read.info.exports[i].ordinal, loaded.exports[i].ordinal);
        EXPECT_EQ(read.info.exports[i].name, loaded.exports[i].name);
    }
    ASSERT_EQ(read.info.resources.size(), loaded.resources.size());
    for (std::size_t i = 0; i < loaded.resources.size(); ++i) {
        const auto& a = read.info.resources[i];
        const auto& b = loaded.resources[i];
        EXPECT_EQ(std::tie(a.type, a.id, a.flags), std::tie(b.type, b.id, b.flags));
        // The form with four iterators also compares the lengths, so a shorter or longer resource
        // fails instead of being read past its end.
        EXPECT_TRUE(std::equal(a.bytes.begin(), a.bytes.end(), b.bytes.begin(), b.bytes.end())) << i;
    }

    // Opening this module would abort the process, so merely getting past the next line shows that
    // its constructor did not run.
    win16::ModuleImage aborting;
    EXPECT_EQ(win16::inspectModule(MODULE_ABORTINGGOOD_PATH, aborting), 0u) << win16::lastLoadError();
    EXPECT_EQ(aborting.info.moduleName, "FX");
}

TEST(Win16Modules, SameFileTwiceSharesOneInstanceUntilTheLastFree)
{
    gWepCalls.clear();
    const HINSTANCE first = LoadLibrary(MODULE_GOOD_PATH);
    ASSERT_GE(first, 32);
    // The hook is stored in the module's own static data, so it lasts exactly as long as the
    // module stays loaded.
    as<void (*)(void (*)(INT))>(GetProcAddress(first, "TmSetWepHook"))(recordWep);
    const std::filesystem::path p(MODULE_GOOD_PATH);
    // Puts a "." before the file name, as in /dir/./module.so: another spelling of the same file,
    // which must yield the same instance rather than a second copy.
    const std::string other = (p.parent_path() / "." / p.filename()).string();
    EXPECT_EQ(LoadLibrary(other.c_str()), first);
    // Two loads were counted, so this one leaves a reference behind: WEP must not run yet and the
    // handle stays valid.
    FreeLibrary(first);
    EXPECT_TRUE(gWepCalls.empty());
    EXPECT_NE(win16::moduleInfo(first), nullptr);
    // The count reaches zero here, so WEP runs once with exit code 0 and the handle stops naming a
    // module.
    FreeLibrary(first);
    EXPECT_EQ(gWepCalls, std::vector<INT>{0});
    EXPECT_EQ(win16::moduleInfo(first), nullptr);
    EXPECT_EQ(GetProcAddress(first, "TmBump"), nullptr);
    FreeLibrary(first);  // stale: ignored
}

TEST(Win16Modules, GetProcAddressByOrdinalAndName)
{
    Loaded m(MODULE_GOOD_PATH);
    ASSERT_GE(m.get(), 32);
    // MAKEINTRESOURCE carries the ordinal in the low word of a pointer whose other bits are zero,
    // which is how the callee tells a number from a name.
    FARPROC byOrdinal = GetProcAddress(m.get(), MAKEINTRESOURCE(2));
    ASSERT_NE(byOrdinal, nullptr);
    EXPECT_EQ(GetProcAddress(m.get(), "TmBump"), byOrdinal);
    EXPECT_EQ(GetProcAddress(m.get(), "TMBUMP"), byOrdinal);  // export names ignore case
    EXPECT_EQ(GetProcAddress(m.get(), MAKEINTRESOURCE(1)), GetProcAddress(m.get(), "WEP"));
    EXPECT_EQ(GetProcAddress(m.get(), MAKEINTRESOURCE(99)), nullptr);
    EXPECT_EQ(GetProcAddress(m.get(), "TmLibInit"), nullptr);  // exported symbol, but not in the table
    EXPECT_EQ(GetProcAddress(m.get(), "Nothing"), nullptr);
    // Neither instance 0 nor a handle of another kind may fall back to some loaded module.
    EXPECT_EQ(GetProcAddress(0, "TmBump"), nullptr);
    EXPECT_EQ(GetProcAddress(GetStockObject(WHITE_BRUSH), "TmBump"), nullptr);
    // Returns 1 only if the module's counter is fresh, so this relies on earlier tests having
    // released their last reference.
    EXPECT_EQ(as<INT (*)()>(byOrdinal)(), 1);
}

// The inner scope matters: its end frees the only reference, so the second load gets new static
// data. Were the library still mapped, the last call would return 3 instead of 1.
TEST(Win16Modules, StaticsStartFromZeroAfterAReload)
{
    {
        Loaded m(MODULE_GOOD_PATH);
        ASSERT_GE(m.get(), 32);
        auto bump = m.proc<INT (*)()>("TmBump");
        bump();
        EXPECT_EQ(bump(), 2);
    }
    Loaded again(MODULE_GOOD_PATH);
    ASSERT_GE(again.get(), 32);
    EXPECT_EQ(again.proc<INT (*)()>("TmBump")(), 1);
}

TEST(Win16Resources, FindLoadLockAndSize)
{
    Loaded m(MODULE_GOOD_PATH);
    ASSERT_GE(m.get(), 32);
    HRSRC help = FindResource(m.get(), MAKEINTRESOURCE(30000), RT_RCDATA);
    ASSERT_NE(help, 0);
    // The size is that of the whole 16-byte array, not of the nine characters of text in it.
    EXPECT_EQ(SizeofResource(m.get(), help), 16u);
    HGLOBAL data = LoadResource(m.get(), help);
    ASSERT_NE(data, 0);
    const char* bytes = static_cast<const char*>(LockResource(data));
    ASSERT_NE(bytes, nullptr);
    // Reading the data as a C string works because the array's unused tail is zero.
    EXPECT_STREQ(bytes, "Help text");
    // Looking up one resource twice must give the same handle.
    EXPECT_EQ(FindResource(m.get(), MAKEINTRESOURCE(101), MAKEINTRESOURCE(256)),
              FindResource(m.get(), MAKEINTRESOURCE(101), MAKEINTRESOURCE(256)));

    EXPECT_EQ(FindResource(m.get(), MAKEINTRESOURCE(30000), RT_BITMAP), 0);
    // This id is defined only in some of the faulty builds, so the type alone must not be enough
    // for a match.
    EXPECT_EQ(FindResource(m.get(), MAKEINTRESOURCE(30001), RT_RCDATA), 0);
    EXPECT_EQ(FindResource(m.get(), "HELP", RT_RCDATA), 0);  // names are not used
    EXPECT_EQ(FindResource(0, MAKEINTRESOURCE(30000), RT_RCDATA), 0);
    EXPECT_EQ(LoadResource(m.get(), data), 0);  // not a resource info handle
    EXPECT_EQ(SizeofResource(m.get(), 0), 0u);

    // Loads and locks are counted: the data lives until the last FreeResource.
    EXPECT_EQ(LoadResource(m.get(), help), data);
    // The counts from here: two loads and one lock so far. This unlock brings the locks to 0, and
    // the first FreeResource leaves one load, so the data can still be locked. Two locks and two
    // unlocks follow, and the second FreeResource releases the data.
    EXPECT_EQ(GlobalUnlock(data), 0);
    EXPECT_EQ(FreeResource(data), 0);
    EXPECT_NE(LockResource(data), nullptr);
    EXPECT_NE(LockResource(data), nullptr);
    EXPECT_NE(GlobalUnlock(data), 0);  // still locked once
    EXPECT_EQ(GlobalUnlock(data), 0);
    EXPECT_EQ(FreeResource(data), 0);
    // The handle is stale once the last load has been given back, so locking it gives null.
    EXPECT_EQ(LockResource(data), nullptr);
    EXPECT_NE(FreeResource(data), 0);  // nothing left to free
}

TEST(Win16Resources, ModuleCursorsAndWhatUnloadLeaves)
{
    // Declared outside the inner scope so that both handles can still be examined after the module
    // has gone.
    HCURSOR cursor = 0;
    HWND panel = 0;
    {
        Loaded m(MODULE_GOOD_PATH);
        ASSERT_GE(m.get(), 32);
        cursor = LoadCursor(m.get(), MAKEINTRESOURCE(30000));
        ASSERT_NE(cursor, 0);
        EXPECT_EQ(LoadCursor(m.get(), MAKEINTRESOURCE(30000)), cursor);
        EXPECT_EQ(win16::cursorInfo(cursor)->module, m.get());
        EXPECT_EQ(win16::cursorInfo(cursor)->id, 30000);
        // Id 101 does exist in the module, but under type 256, so the lookup must not ignore the
        // type.
        EXPECT_EQ(LoadCursor(m.get(), MAKEINTRESOURCE(101)), 0);  // no such group cursor
        // Makes the module's cursor the current one, so that unloading has to put another in its
        // place.
        SetCursor(cursor);

        // A window left with the module's dialog procedure when it goes.
        panel = CreateWindow("listbox", "", 0, 0, 0, 1, 1, 0, 0, m.get(), nullptr);
        // The exported name DLGPROC leads to TmDlgProc, which answers WM_USER with 7. That value
        // shows that the message reached the module's code.
        win16::setDialogProc(panel, m.proc<DLGPROC>("DLGPROC"));
        EXPECT_EQ(SendMessage(panel, WM_USER, 0, 0), 7);
    }
    EXPECT_FALSE(win16::cursorInfo(cursor).has_value());
    // The current cursor must not keep naming a destroyed one, so it falls back to the system
    // arrow.
    EXPECT_EQ(win16::currentCursor(), LoadCursor(0, IDC_ARROW));
    EXPECT_EQ(win16::dialogProc(panel), nullptr);
    // The window outlives the module, but its procedure was detached on unload. Had the pointer
    // stayed, this message would jump into unmapped code.
    EXPECT_EQ(SendMessage(panel, WM_USER, 0, 0), 0);
    DestroyWindow(panel);
}

// ---- crafted files -----------------------------------------------------

std::vector<std::byte> fileBytes(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first iterator keep the line from being parsed as a
    // function declaration.
    std::vector<char> chars((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Read as char and copied over, because std::byte has no implicit conversion from char.
    std::vector<std::byte> bytes(chars.size());
    std::memcpy(bytes.data(), chars.data(), chars.size());
    return bytes;
}

// Gives a reference into the buffer, so assigning to it patches the file image. The offset is not
// checked: the T must lie wholly inside the vector, and the reference dies if the vector
// reallocates.
template <typename T>
T& at(std::vector<std::byte>& bytes, std::size_t offset)
{
    return *reinterpret_cast<T*>(bytes.data() + offset);
}

// Where the descriptor lies in the file, and its symbol table entry.
struct DescriptorPlace {
    std::size_t offset = 0;  // of the descriptor's bytes
    std::size_t symbol = 0;  // of its Elf64_Sym
    // The symbol's value, in the addresses of the loaded image. Relocations use the same
    // addresses, while patching bytes needs the file offset above.
    std::uint64_t address = 0;
};

// Searches the dynamic symbol table by name and turns the symbol's address into a file offset. It
// trusts the headers it reads, so it is meant for an undamaged module and has to run before a
// patch that breaks them.
DescriptorPlace findDescriptor(std::vector<std::byte>& bytes)
{
    const auto& header = at<Elf64_Ehdr>(bytes, 0);
    auto section = [&](std::size_t i) -> Elf64_Shdr& {
        return at<Elf64_Shdr>(bytes, header.e_shoff + i * sizeof(Elf64_Shdr));
    };
    for (std::size_t i = 0; i < header.e_shnum; ++i) {
        const Elf64_Shdr& table = section(i);
        if (table.sh_type != SHT_DYNSYM) continue;
        // For a symbol table, sh_link is the index of the string table that holds its names.
        const Elf64_Shdr& names = section(table.sh_link);
        for (std::size_t s = 0; s < table.sh_size / sizeof(Elf64_Sym); ++s) {
            const std::size_t symbolAt = table.sh_offset + s * sizeof(Elf64_Sym);
            const auto& symbol = at<Elf64_Sym>(bytes, symbolAt);
            const char* name = reinterpret_cast<const char*>(bytes.data() + names.sh_offset + symbol.st_name);
            if (std::strcmp(name, "Win16ModuleDescriptor") != 0) continue;
            const Elf64_Shdr& holder = section(symbol.st_shndx);
            // The distance from the section's start is the same in memory and in the file. With a
            // section at address 0x3d00 and file offset 0x2d00, a symbol at 0x3d40 lies at file
            // offset 0x2d40.
            return {holder.sh_offset + (symbol.st_value - holder.sh_addr), symbolAt, symbol.st_value};
        }
    }
    // ADD_FAILURE marks the test as failed but does not stop it, so a value still has to be
    // returned.
    ADD_FAILURE() << "no descriptor symbol";
    return {};
}

// The relocation that sets the pointer at `address`.
Elf64_Rela& relocationOf(std::vector<std::byte>& bytes, std::uint64_t address)
{
    const auto& header = at<Elf64_Ehdr>(bytes, 0);
    for (std::size_t i = 0; i < header.e_shnum; ++i) {
        const auto& table = at<Elf64_Shdr>(bytes, header.e_shoff + i * sizeof(Elf64_Shdr));
        // Entries of this kind carry the target in r_addend, so a pointer in the module is
        // redirected by changing its relocation, not the bytes of the pointer itself.
        if (table.sh_type != SHT_RELA) continue;
        for (std::size_t r = 0; r < table.sh_size / sizeof(Elf64_Rela); ++r) {
            auto& rela = at<Elf64_Rela>(bytes, table.sh_offset + r * sizeof(Elf64_Rela));
            if (rela.r_offset == address) return rela;
        }
    }
    ADD_FAILURE() << "no relocation at " << address;
    // A static dummy gives the caller something valid to write to when nothing matched, and leaves
    // the file image untouched.
    static Elf64_Rela none{};
    return none;
}

// The allocated section that holds `address` in the loaded image.
const Elf64_Shdr& sectionHolding(std::vector<std::byte>& bytes, std::uint64_t address)
{
    const auto& header = at<Elf64_Ehdr>(bytes, 0);
    for (std::size_t i = 0; i < header.e_shnum; ++i) {
        const auto& s = at<Elf64_Shdr>(bytes, header.e_shoff + i * sizeof(Elf64_Shdr));
        // SHT_NOBITS sections such as .bss have addresses but no bytes in the file, so an address
        // in one has no file offset. The end of the range is exclusive.
        if ((s.sh_flags & SHF_ALLOC) != 0 && s.sh_type != SHT_NOBITS && address >= s.sh_addr &&
            address < s.sh_addr + s.sh_size)
            return s;
    }
    ADD_FAILURE() << "no section holds " << address;
    static Elf64_Shdr none{};
    return none;
}

// A module with a good descriptor whose constructor aborts: each crafted
// copy must be refused from its bytes, before anything of it runs.
TEST(Win16ModuleFiles, CraftedFilesAreRefusedWithAReasonAndNeverRun)
{
    const auto original = fileBytes(MODULE_ABORTINGGOOD_PATH);
    {
        win16::ModuleImage image;
        auto copy = original;
        // An empty string means success, and any other result is the reason for the refusal.
        ASSERT_EQ(win16::readModuleImage(copy, image), "");
        EXPECT_EQ(image.info.moduleName, "FX");
        EXPECT_EQ(image.info.description, "Test Module");
        EXPECT_EQ(image.entryName, "TmLibInit");
        ASSERT_EQ(image.info.exports.size(), 7u);
        EXPECT_EQ(image.info.exports[6].name, "DLGPROC");
        // The table's third column names the symbol when it differs from the export name, so
        // DLGPROC resolves to TmDlgProc.
        EXPECT_EQ(image.exportSymbols[6], "TmDlgProc");
        ASSERT_EQ(image.info.resources.size(), 3u);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(image.info.resources[0].bytes.data())), "Help text");
        EXPECT_EQ(image.info.resources[2].bytes.size(), 32u);
    }

    using Craft = std::function<void(std::vector<std::byte>&)>;
    // Found once on a scratch copy, because findDescriptor takes a mutable buffer. The offset
    // holds for the other copies too, as they start with the same layout.
    const std::size_t descriptor = [&] {
        auto copy = original;
        return findDescriptor(copy).offset;
    }();
    // Gives a file offset, for plain numbers that are stored in the descriptor's bytes.
    auto descriptorField = [descriptor](std::size_t field) { return descriptor + field; };
    // Gives an image address instead, for pointer fields: these are reached through the relocation
    // whose r_offset equals that address.
    auto pointerField = [](std::vector<std::byte>& b, std::size_t field) { return findDescriptor(b).address + field; };
    struct Case {
        const char* name;
        Craft craft;
        const char* reason;
    };
    // Each entry breaks one thing only, so the expected reason can be traced to a single check.
    const Case cases[] = {
        {"relocatable object", [](auto& b) { at<Elf64_Half>(b, offsetof(Elf64_Ehdr, e_type)) = ET_REL; },
         "not a shared library"},
        {"another machine", [](auto& b) { at<Elf64_Half>(b, offsetof(Elf64_Ehdr, e_machine)) = EM_ARM; },
         "another machine"},
        {"32-bit", [](auto& b) { at<unsigned char>(b, EI_CLASS) = ELFCLASS32; }, "another word size"},
        {"big-endian", [](auto& b) { at<unsigned char>(b, EI_DATA) = ELFDATA2MSB; }, "not a shared library"},
        {"section table past the end", [](auto& b) { at<Elf64_Off>(b, offsetof(Elf64_Ehdr, e_shoff)) = b.size() - 8; },
         "a damaged section table"},
        {"section table far away",
         [](auto& b) { at<Elf64_Off>(b, offsetof(Elf64_Ehdr, e_shoff)) = ~Elf64_Off{0} - 16; },
         "a damaged section table"},
        {"no section table", [](auto& b) { at<Elf64_Half>(b, offsetof(Elf64_Ehdr, e_shnum)) = 0; }, "no section table"},
        {"descriptor symbol too small", [](auto& b) { at<Elf64_Sym>(b, findDescriptor(b).symbol).st_size = 4; },
         "a damaged module descriptor"},
        {"descriptor symbol past its section",
         [](auto& b) { at<Elf64_Sym>(b, findDescriptor(b).symbol).st_value += 1u << 24; },
         "a damaged module descriptor"},
        {"descriptor symbol renamed", [](auto& b) { at<Elf64_Sym>(b, findDescriptor(b).symbol).st_name += 1; },
         "no module descriptor"},
        {"magic", [&](auto& b) { at<DWORD>(b, descriptorField(offsetof(WIN16MODULEDESCRIPTOR, dwMagic))) ^= 1; },
         "bad module descriptor magic"},
        {"version", [&](auto& b) { at<WORD>(b, descriptorField(offsetof(WIN16MODULEDESCRIPTOR, wVersion))) = 1; },
         "module descriptor version 1, expected 2"},
        {"export count past the table",
         [&](auto& b) { at<WORD>(b, descriptorField(offsetof(WIN16MODULEDESCRIPTOR, cExports))) = 60000; },
         "the export table lies outside the file"},
        {"resource count past the table",
         [&](auto& b) { at<WORD>(b, descriptorField(offsetof(WIN16MODULEDESCRIPTOR, cResources))) = 60000; },
         "the resource table lies outside the file"},
        {"module name outside the file",
         [&](auto& b) {
             // Moves the target to 1 GiB, far beyond any section of this small module.
             relocationOf(b, pointerField(b, offsetof(WIN16MODULEDESCRIPTOR, lpszModuleName))).r_addend = 1 << 30;
         },
         "names a text outside the file"},
        // A relocation of a kind that cannot point into the module.
        {"module name relocated by another kind",
         [&](auto& b) { relocationOf(b, pointerField(b, offsetof(WIN16MODULEDESCRIPTOR, lpszModuleName))).r_info = 0; },
         "names a text outside the file"},
        // Its bytes start inside their section and end one byte past it.
        {"resource running past its section",
         [&](auto& b) {
             // The addend is the image address of the resource table. Adding the offset of lpBytes
             // gives the address of the first entry's pointer, whose own relocation then leads to
             // the data.
             const auto table = relocationOf(b, pointerField(b, offsetof(WIN16MODULEDESCRIPTOR, lpResources))).r_addend;
             const auto first = relocationOf(b, table + offsetof(WIN16RESOURCE, lpBytes)).r_addend;
             const Elf64_Shdr& holder = sectionHolding(b, first);
             const Elf64_Shdr& tableHolder = sectionHolding(b, table);
             // Writes a size one greater than the room left in the section. For a section at
             // 0x2000 of 0x100 bytes with data at 0x20C0, 64 bytes remain and 65 are claimed. The
             // table's address is first turned into a file offset, since cbSize is a plain number
             // in the file.
             at<DWORD>(b, tableHolder.sh_offset + (table - tableHolder.sh_addr) + offsetof(WIN16RESOURCE, cbSize)) =
                 static_cast<DWORD>(holder.sh_addr + holder.sh_size - first + 1);
         },
         "bytes) lies outside the file"},
        {"resource table outside the file",
         [&](auto& b) {
             relocationOf(b, pointerField(b, offsetof(WIN16MODULEDESCRIPTOR, lpResources))).r_addend = 1 << 30;
         },
         "the resource table lies outside the file"},
    };
    const auto dir = std::filesystem::temp_directory_path();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts again from the untouched original, so that patches do not add up from case to
        // case.
        auto bytes = original;
        c.craft(bytes);
        win16::ModuleImage image;
        const std::string why = win16::readModuleImage(bytes, image);
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
        // A refusal must not leave a half-filled image that a caller could take for a result.
        EXPECT_TRUE(image.info.exports.empty() && image.info.resources.empty());

        const auto path = dir / ("win16_crafted_" + std::to_string(::getpid()) + ".so");
        // The temporary stream is closed at the end of the statement, so LoadLibrary sees the
        // complete file.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // The same bytes now go through the real loading path. If it opened the library before
        // checking it, the constructor would abort the test here.
        EXPECT_LT(LoadLibrary(path.c_str()), 32);
        EXPECT_NE(win16::lastLoadError().find(c.reason), std::string::npos) << win16::lastLoadError();
        std::filesystem::remove(path);
    }
}

// Every cut of a module file is refused: no read passes the end.
TEST(Win16ModuleFiles, EveryTruncationIsRefused)
{
    const auto original = fileBytes(MODULE_GOOD_PATH);
    // The step grows with the size: cuts below 64 bytes are tried one by one, starting with an
    // empty file, and at 640 the step is 11. This covers the headers densely and keeps the run
    // short for the rest.
    for (std::size_t size = 0; size < original.size(); size += 1 + size / 64) {
        // A vector of just this size, so that a read beyond the cut leaves the container and does
        // not quietly find the original bytes.
        std::vector<std::byte> cut(original.begin(), original.begin() + static_cast<std::ptrdiff_t>(size));
        win16::ModuleImage image;
        EXPECT_NE(win16::readModuleImage(cut, image), "") << "cut at " << size;
    }
}

}  // namespace
