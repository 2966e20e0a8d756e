/*
 * Keeps the last constructed application object and drives its start-up. AfxWinMain names an
 * unnamed application after the executable, then runs InitApplication and InitInstance before Run.
 * When either fails, it destroys the main window and returns ExitInstance's code.
 */
#include "framework/app.h"

#include "framework/module.h"
#include "framework/wnd.h"

namespace {
CWinApp* g_app = nullptr;

// The executable's file name without folder and extension.
CString ModuleBaseName() {
    const CString path = ModuleFilePath();
    const CString::size_type separator = path.rfind(PATH_SEPARATOR);
    CString base = separator != CString::npos ? path.substr(separator + 1) : path;
    const CString::size_type dot = base.rfind('.');
    // dot > 0 keeps a name that only starts with a dot whole, so ".cfg" stays ".cfg" while
    // "app.exe" gives "app".
    if (dot != CString::npos && dot > 0) base.erase(dot);
    return base;
}
}  // namespace

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
END_MESSAGE_MAP()

CWinApp::CWinApp(const char* lpszAppName) {
    if (lpszAppName != nullptr) m_pszAppName = lpszAppName;
    g_app = this;
}

CWinApp::~CWinApp() {
    // Only the registered object clears the pointer, so destroying another object leaves it set.
    if (g_app == this) g_app = nullptr;
}

CWinApp* AfxGetApp() { return g_app; }

BOOL CWinApp::InitApplication() { return TRUE; }

int CWinApp::ExitInstance() { return 0; }

void CWinApp::SetRegistryKey(const char* lpszRegistryKey) {
    m_pszRegistryKey = lpszRegistryKey;
    m_pszProfileName = m_pszAppName;
}

void CWinApp::OnHelp() {}

CWinAppEx::CWinAppEx(BOOL bResourceSmartUpdate) : m_bResourceSmartUpdate(bResourceSmartUpdate) {}

int AfxWinMain(int, char**) {
    CWinApp* app = AfxGetApp();
    if (app == nullptr) return 1;
    if (app->m_pszAppName.empty()) app->m_pszAppName = ModuleBaseName();
    if (!app->InitApplication() || !app->InitInstance()) {
        if (app->m_pMainWnd != nullptr) app->m_pMainWnd->DestroyWindow();
        return app->ExitInstance();
    }
    return app->Run();
}
