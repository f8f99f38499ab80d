// Modules: a plug-in is an ELF shared library that exports a module
// descriptor. LoadLibrary checks the file and the descriptor before anything
// of the module runs, then calls its library entry.
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/win16/src/module_file.h"
#include "platform/win16/src/world.h"

using namespace win16::detail;

namespace {

// LoadLibrary's results below 32 are error codes, as on Windows.
enum : HINSTANCE {
    // readModule derives its codes from ModuleFault. The helpers below use 0 for "not refused",
    // whereas LoadLibrary itself returns 0 when no instance handle is left.
    kFileNotFound = 2,
    kAccessDenied = 5,
    kWrongWindowsVersion = 10,
    kInvalidExecutable = 11,
    kInvalidLibrary = 20,
};

// Stores the reason for lastLoadError() and hands the code back, so a caller can record and return
// in one statement.
HINSTANCE refuse(HINSTANCE code, std::string reason)
{
    world().lastLoadError = std::move(reason);
    return code;
}

// l_addr is the load offset. It equals the dli_fbase that addressInModule compares it with when
// the library's lowest segment starts at address 0, as is usual for shared libraries.
const void* moduleBase(void* dl)
{
    link_map* map = nullptr;
    if (dlinfo(dl, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) return nullptr;
    return reinterpret_cast<const void*>(map->l_addr);
}

// False for a null address or an unknown base, so callers can pass unset procedures and failed
// lookups without testing them first.
bool addressInModule(const void* address, const void* base)
{
    Dl_info info{};
    return address != nullptr && base != nullptr && dladdr(address, &info) != 0 && info.dli_fbase == base;
}

// A symbol of the module itself, not one that dlsym found in a dependency.
void* ownSymbol(void* dl, const char* name)
{
    void* address = dlsym(dl, name);
    return addressInModule(address, moduleBase(dl)) ? address : nullptr;
}

// dlsym returns an object pointer. Converting it to a function pointer is not guaranteed by C++
// itself but works on POSIX systems.
template <typename T>
T toFunction(void* address)
{
    return reinterpret_cast<T>(address);
}

// Plug-ins are a few hundred kilobytes; a larger file is not read.
constexpr std::uintmax_t kMaxModuleFileBytes = 256u << 20;

// The whole file, or why it cannot be read. It is opened without blocking
// and must still be the regular file `st` describes, so a FIFO swapped in
// meanwhile is refused rather than waited on.
std::string readWholeFile(const std::filesystem::path& path, const struct stat& st, std::vector<std::byte>& bytes)
{
    const auto size = static_cast<std::uintmax_t>(st.st_size);
    if (size > kMaxModuleFileBytes) return "too large for a plug-in";
    // O_CLOEXEC keeps the descriptor out of programs started meanwhile, and O_NOCTTY keeps a
    // terminal at this path from becoming the controlling one.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return "cannot be read";
    struct stat opened {};
    std::size_t got = 0;
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_dev == st.st_dev &&
        opened.st_ino == st.st_ino) {
        bytes.resize(static_cast<std::size_t>(size));
        // read may deliver less than asked, so the loop goes on until the buffer is full. An
        // interrupted call is repeated; end of file or another error stops it with `got` too
        // small.
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
    }
    ::close(fd);
    // For a nonempty file this fails both when another file was found, with nothing read, and when
    // the file shrank on the way. A file that grew is read only up to the size in `st`.
    return got == size && got == bytes.size() ? std::string() : "cannot be read";
}

// The file LoadLibrary is given, found: its absolute path and status, or the
// code that refuses it (0 when found). Only its status is asked, so nothing
// that is no regular file (a FIFO) is ever opened.
HINSTANCE findModuleFile(LPCSTR given, std::filesystem::path& path, struct stat& st)
{
    if (given == nullptr || given[0] == '\0') return refuse(kFileNotFound, "no file name");
    std::error_code ec;
    // A relative name is taken from the current directory. The absolute path also matters to
    // dlopen later, which would search the library directories for a name without a slash.
    path = std::filesystem::absolute(given, ec);
    if (ec || ::stat(path.c_str(), &st) != 0) {
        // errno is meaningful only if stat was the call that failed; when absolute fails, stat is
        // not called and the error is in `ec`.
        const int error = ec ? ec.value() : errno;
        return refuse(error == ENOENT || error == ENOTDIR ? kFileNotFound : kAccessDenied,
                      std::string(given) + ": " + std::strerror(error));
    }
    // stat follows symbolic links, so a link to a regular file is accepted, while a directory is
    // refused with 11.
    if (!S_ISREG(st.st_mode)) return refuse(kInvalidExecutable, std::string(given) + ": not a file");
    return 0;
}

// The found file read and checked as data: its descriptor, exports and
// resources; 0, or the code that refuses it.
HINSTANCE readModule(LPCSTR given, const std::filesystem::path& path, const struct stat& st,
                     win16::ModuleImage& image)
{
    // Asked separately so that a file without read permission gives code 5; a failure inside
    // readWholeFile ends as 11.
    if (::access(path.c_str(), R_OK) != 0)
        return refuse(kAccessDenied, std::string(given) + ": " + std::strerror(errno));
    std::vector<std::byte> bytes;
    std::string why = readWholeFile(path, st, bytes);
    // The contents are parsed only if the whole file was read; a reading failure counts as
    // NotAModule.
    ModuleFault fault = why.empty() ? readModuleFile(bytes, image, why) : ModuleFault::NotAModule;
    if (fault == ModuleFault::None) return 0;
    const HINSTANCE code = fault == ModuleFault::LaterWindows  ? kWrongWindowsVersion
                           : fault == ModuleFault::WrongModule ? kInvalidLibrary
                                                               : kInvalidExecutable;
    return refuse(code, std::string(given) + ": " + why);
}

// Ends the module and everything derived from it, including resource data that was never freed, so
// pointers from LockResource end here too. forgetModuleCode must run first, because dlclose may
// unmap code that windows and classes still point to.
void dropModule(HINSTANCE instance)
{
    World& w = world();
    Module* m = w.module(instance);
    if (m == nullptr) return;
    for (const Resource& r : m->resources) {
        if (r.data != 0) {
            w.resourceData.erase(r.data);
            w.handles.release(r.data);
        }
        w.resourceInfos.erase(r.handle);
        w.handles.release(r.handle);
    }
    // Kept in a local because erasing the module destroys `m`, while the library is closed only
    // after the tables have let go of it.
    void* dl = m->dl;
    w.modules.erase(instance);
    w.handles.release(instance);
    dlclose(dl);
}

}  // namespace

namespace win16::detail {

// Must run while the library is still open: both the base address and the owner of each procedure
// are asked of the dynamic loader.
void forgetModuleCode(HINSTANCE instance, void* dl)
{
    World& w = world();
    const void* base = moduleBase(dl);
    auto inModule = [base](auto proc) { return addressInModule(reinterpret_cast<const void*>(proc), base); };
    // A window left over would otherwise call into unmapped code.
    for (auto& [hwnd, win] : w.windows) {
        // Such a window continues with default handling, and a dialog loses its procedure, instead
        // of disappearing.
        if (inModule(win.proc)) win.proc = DefWindowProc;
        if (inModule(win.dialogProc)) win.dialogProc = nullptr;
    }
    // Two tests, because a class can be registered for this instance with a procedure from
    // elsewhere, or for another owner with a procedure in this module.
    std::erase_if(w.classes, [&](const auto& c) { return c.second.instance == instance || inModule(c.second.proc); });
    for (auto it = w.cursors.begin(); it != w.cursors.end();) {
        if (it->second.module == instance) {
            // The current cursor falls back to the arrow before its handle is released, so
            // `current` never names a released cursor.
            if (w.current == it->first) w.current = w.arrow;
            w.handles.release(it->first);
            it = w.cursors.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace win16::detail

// Returns the instance, or a code with its reason in lastLoadError. Until the module is
// registered, failures only have to close the library; after that, undoing it takes
// forgetModuleCode and dropModule.
HINSTANCE LoadLibrary(LPCSTR lpszLibFileName)
{
    World& w = world();
    std::filesystem::path path;
    struct stat st {};
    if (const HINSTANCE refused = findModuleFile(lpszLibFileName, path, st); refused != 0) return refused;

    // The same file again: the same instance, one more user.
    for (auto& [instance, m] : w.modules) {
        // Compared by device and inode, so another spelling of the path or a link to the same file
        // also matches. The library entry is not run again.
        if (m.device == st.st_dev && m.inode == st.st_ino) {
            ++m.usage;
            w.lastLoadError.clear();
            return instance;
        }
    }

    // Only a file whose descriptor, exports and resources all check out as
    // data is opened: opening runs its code.
    win16::ModuleImage image;
    if (const HINSTANCE refused = readModule(lpszLibFileName, path, st, image); refused != 0) return refused;

    // RTLD_NOW makes unresolved symbols fail here rather than at a later call, and RTLD_LOCAL
    // keeps the symbols of one plug-in from satisfying those of another.
    void* dl = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (dl == nullptr) {
        const char* error = dlerror();
        return refuse(kInvalidExecutable, error ? error : "the library cannot be loaded");
    }
    auto fail = [&](HINSTANCE code, std::string reason) {
        dlclose(dl);
        return refuse(code, std::string(lpszLibFileName) + ": " + reason);
    };
    // The file read is the file opened (not swapped in between).
    if (ownSymbol(dl, WIN16_DESCRIPTOR_SYMBOL) == nullptr)
        return fail(kInvalidExecutable, "no module descriptor (" WIN16_DESCRIPTOR_SYMBOL ")");

    Module m;
    m.dl = dl;
    m.device = st.st_dev;
    m.inode = st.st_ino;
    m.usage = 1;
    m.info = std::move(image.info);
    m.info.fileName = path.string();
    // The spans in info.resources point into these bytes. Moving both hands over the same storage,
    // so the spans stay valid; a copy of the bytes would leave them pointing at the old ones.
    m.resourceBytes = std::move(image.resourceBytes);
    for (std::size_t i = 0; i < m.info.exports.size(); ++i) {
        const auto& e = m.info.exports[i];
        // The data check found the symbol in the file; this finds its live address and refuses one
        // that belongs to a dependency. Index i pairs the export with its symbol.
        void* address = ownSymbol(dl, image.exportSymbols[i].c_str());
        if (address == nullptr)
            return fail(kInvalidLibrary,
                        "export \"" + e.name + "\" (ordinal " + std::to_string(e.ordinal) + ") is missing");
        m.byOrdinal.emplace(e.ordinal, toFunction<FARPROC>(address));
        m.byName.emplace(e.name, toFunction<FARPROC>(address));
    }
    WIN16LIBENTRY entry = nullptr;
    if (!image.entryName.empty()) {
        entry = toFunction<WIN16LIBENTRY>(ownSymbol(dl, image.entryName.c_str()));
        if (entry == nullptr) return fail(kInvalidLibrary, "library entry \"" + image.entryName + "\" is missing");
    }

    // Registered before the entry runs: the entry may look up its resources.
    const HINSTANCE instance = w.handles.issue(Kind::Instance);
    if (instance == 0) return fail(0, "out of handles");
    m.instance = instance;
    for (size_t i = 0; i < m.info.resources.size(); ++i) {
        const auto& r = m.info.resources[i];
        // Position i is the same in m.resources and info.resources, and resourceInfos maps the
        // handle back to the instance and that position.
        const HRSRC handle = w.handles.issue(Kind::ResourceInfo);
        m.resources.push_back({r.type, r.id, r.flags, handle});
        w.resourceInfos[handle] = {instance, i};
    }
    // Read now because `m` is moved from on the next line.
    const WORD heapSize = m.info.heapSize;
    w.modules.emplace(instance, std::move(m));

    if (entry != nullptr) {
        // A static writable buffer: the entry takes a non-const pointer, and the text stays valid
        // even if the entry keeps it.
        static char emptyCommandLine[1] = "";
        // Zero means the entry declined. The module is already registered and may have created
        // classes or cursors, so its code is forgotten before it is dropped; WEP is not called.
        if (entry(instance, 0, heapSize, emptyCommandLine) == 0) {
            forgetModuleCode(instance, dl);
            dropModule(instance);
            return refuse(kInvalidLibrary, std::string(lpszLibFileName) + ": the library entry refused to start");
        }
    }
    // Cleared last, since the entry may have left a message by a failed load of its own.
    w.lastLoadError.clear();
    return instance;
}

FARPROC GetProcAddress(HINSTANCE hInstance, LPCSTR lpszProcName)
{
    Module* m = world().module(hInstance);
    if (m == nullptr || lpszProcName == nullptr) return nullptr;
    // A pointer whose value fits in 16 bits is an ordinal, not a text: the value 5 asks for
    // ordinal 5 and must not be dereferenced.
    if (IS_INTRESOURCE(lpszProcName)) {
        auto it = m->byOrdinal.find(static_cast<WORD>(reinterpret_cast<uintptr_t>(lpszProcName)));
        return it == m->byOrdinal.end() ? nullptr : it->second;
    }
    // The exact spelling wins, so if both "Run" and "RUN" are exported each can still be reached;
    // the slower scan is only the fallback.
    if (auto it = m->byName.find(lpszProcName); it != m->byName.end()) return it->second;
    // Export names are not case-sensitive.
    const std::string wanted = foldCase(lpszProcName);
    for (const auto& [name, proc] : m->byName)
        if (foldCase(name) == wanted) return proc;
    return nullptr;
}

void FreeLibrary(HINSTANCE hInstance)
{
    World& w = world();
    Module* m = w.module(hInstance);
    // Each successful load counts as one user, and only the last release goes further.
    if (m == nullptr || --m->usage > 0) return;
    // WEP runs while the module is still registered, so it can still reach its resources. A module
    // that does not export it is simply unloaded.
    if (FARPROC wep = GetProcAddress(hInstance, "WEP"))
        reinterpret_cast<INT (*)(INT)>(reinterpret_cast<void (*)()>(wep))(0);
    // WEP may load or free modules itself, so the earlier pointer is not trusted and the instance
    // is looked up again.
    m = w.module(hInstance);
    if (m == nullptr) return;
    forgetModuleCode(hInstance, m->dl);
    dropModule(hInstance);
}

INT GetModuleFileName(HINSTANCE hInstance, LPSTR lpszFileName, INT cbFileName)
{
    // Instance 0 stands for the running program, whose path Linux gives through this link. A
    // failure here, like an unknown instance, yields an empty name.
    if (hInstance == 0) {
        std::error_code ec;
        const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
        return ec ? copyBounded("", lpszFileName, cbFileName) : copyBounded(self.string(), lpszFileName, cbFileName);
    }
    Module* m = world().module(hInstance);
    return m ? copyBounded(m->info.fileName, lpszFileName, cbFileName) : copyBounded("", lpszFileName, cbFileName);
}

// ---- resources ----------------------------------------------------------------

namespace {

// A handle is accepted only together with the instance it was issued for. A non-null result also
// means that the module and the resourceInfos entry exist, which LoadResource and SizeofResource
// use without checking again.
Resource* resource(HINSTANCE instance, HRSRC handle)
{
    World& w = world();
    if (!w.handles.is(handle, Kind::ResourceInfo)) return nullptr;
    auto it = w.resourceInfos.find(handle);
    if (it == w.resourceInfos.end() || it->second.first != instance) return nullptr;
    Module* m = w.module(instance);
    return m ? &m->resources[it->second.second] : nullptr;
}

ResourceData* resourceData(HGLOBAL handle)
{
    World& w = world();
    if (!w.handles.is(handle, Kind::ResourceData)) return nullptr;
    auto it = w.resourceData.find(handle);
    return it == w.resourceData.end() ? nullptr : &it->second;
}

}  // namespace

// Resources are found by number only: a type or name passed as a text gives 0.
HRSRC FindResource(HINSTANCE hInstance, LPCSTR lpszName, LPCSTR lpszType)
{
    Module* m = world().module(hInstance);
    if (m == nullptr || !IS_INTRESOURCE(lpszName) || !IS_INTRESOURCE(lpszType)) return 0;
    const WORD id = static_cast<WORD>(reinterpret_cast<uintptr_t>(lpszName));
    const WORD type = static_cast<WORD>(reinterpret_cast<uintptr_t>(lpszType));
    for (const Resource& r : m->resources)
        if (r.type == type && r.id == id) return r.handle;
    return 0;
}

// The first load makes a copy of the bytes and a handle; later loads return that same handle and
// only raise its count.
HGLOBAL LoadResource(HINSTANCE hInstance, HRSRC hResInfo)
{
    World& w = world();
    Resource* r = resource(hInstance, hResInfo);
    if (r == nullptr) return 0;
    if (r->data == 0) {
        const HGLOBAL data = w.handles.issue(Kind::ResourceData);
        if (data == 0) return 0;
        const auto& bytes = w.module(hInstance)->info.resources[w.resourceInfos.at(hResInfo).second].bytes;
        ResourceData rd;
        rd.info = hResInfo;
        rd.bytes.reserve(std::max<size_t>(bytes.size(), 1));  // a non-null pointer even when empty
        rd.bytes.assign(bytes.begin(), bytes.end());
        w.resourceData.emplace(data, std::move(rd));
        r->data = data;
    }
    ++w.resourceData.at(r->data).loads;
    return r->data;
}

// The bytes are not resized after loading, so repeated locks return the same address. It stays
// valid until the last FreeResource or the unloading of the module, whatever the lock count.
void* LockResource(HGLOBAL hResData)
{
    ResourceData* rd = resourceData(hResData);
    if (rd == nullptr) return nullptr;
    ++rd->locks;
    return rd->bytes.data();
}

// Works before the resource is loaded. Zero can mean either a bad handle or an empty resource.
DWORD SizeofResource(HINSTANCE hInstance, HRSRC hResInfo)
{
    World& w = world();
    if (resource(hInstance, hResInfo) == nullptr) return 0;
    return static_cast<DWORD>(w.module(hInstance)->info.resources[w.resourceInfos.at(hResInfo).second].bytes.size());
}

BOOL GlobalUnlock(HGLOBAL hGlobal)
{
    ResourceData* rd = resourceData(hGlobal);
    // After two locks, the first unlock returns nonzero and the second 0; a third also returns 0
    // and leaves the count at zero.
    if (rd == nullptr || rd->locks == 0) return 0;
    --rd->locks;
    return rd->locks != 0;  // nonzero while still locked, as on Windows
}

BOOL FreeResource(HGLOBAL hResData)
{
    World& w = world();
    ResourceData* rd = resourceData(hResData);
    if (rd == nullptr) return 1;  // nonzero: nothing freed
    // After two loads the first call only lowers the count to 1 and the data stays; the second
    // goes on to free it.
    if (--rd->loads > 0) return 0;
    // Clearing the module's reference makes the next LoadResource issue a fresh handle and keeps
    // dropModule from releasing this one again. It needs rd->info, so it comes before the erase.
    auto info = w.resourceInfos.find(rd->info);
    if (info != w.resourceInfos.end())
        if (Module* m = w.module(info->second.first)) m->resources[info->second.second].data = 0;
    w.resourceData.erase(hResData);
    w.handles.release(hResData);
    return 0;  // zero: freed, as on Windows
}

namespace win16 {

// The pointer leads into the registered module and is good only until that module is unloaded.
const ModuleInfo* moduleInfo(HINSTANCE instance)
{
    Module* m = world().module(instance);
    return m ? &m->info : nullptr;
}

std::string lastLoadError()
{
    return world().lastLoadError;
}

// Applies the same file checks and codes as LoadLibrary but stops before dlopen: no code of the
// module runs and no handle is issued. On refusal `image` is left empty.
UINT inspectModule(LPCSTR lpszLibFileName, ModuleImage& image)
{
    image = ModuleImage();
    std::filesystem::path path;
    struct stat st {};
    HINSTANCE refused = findModuleFile(lpszLibFileName, path, st);
    if (refused == 0) refused = readModule(lpszLibFileName, path, st, image);
    if (refused != 0) return refused;
    image.info.fileName = path.string();
    world().lastLoadError.clear();
    return 0;
}

}  // namespace win16
