/* Active Accessibility, for Linux: the COM interfaces an accessible object
 * implements (IUnknown, IDispatch, IAccessible) with the documented layout of
 * their method tables, the VARIANT and BSTR they pass, and the calls that
 * hand an object to whoever sent WM_GETOBJECT. Implemented by the winapi
 * library, which shows the objects to the desktop's screen readers. */
#ifndef WINAPI_OLEACC_H
#define WINAPI_OLEACC_H

#include <windows.h>

#ifdef __cplusplus

/* ---- COM basics -------------------------------------------------------- */

#define STDMETHODCALLTYPE

#define S_OK ((HRESULT)0x00000000L)
#define S_FALSE ((HRESULT)0x00000001L)
#define E_NOTIMPL ((HRESULT)0x80004001L)
#define E_NOINTERFACE ((HRESULT)0x80004002L)
#define E_POINTER ((HRESULT)0x80004003L)
#define E_FAIL ((HRESULT)0x80004005L)
#define E_OUTOFMEMORY ((HRESULT)0x8007000EL)
#define E_INVALIDARG ((HRESULT)0x80070057L)
#define DISP_E_MEMBERNOTFOUND ((HRESULT)0x80020003L)
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)

typedef struct _GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
} GUID, IID;
typedef const IID &REFIID;

/* Nonzero when the two interface ids are the same. */
inline BOOL IsEqualIID(REFIID a, REFIID b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return FALSE;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i]) return FALSE;
    return TRUE;
}

typedef WCHAR OLECHAR;
typedef OLECHAR *LPOLESTR;
/* A string with its length in bytes in the four bytes before it. */
typedef OLECHAR *BSTR;
typedef DWORD LCID;
typedef LONG DISPID;
typedef unsigned short VARTYPE;

#define VT_EMPTY 0
#define VT_I4 3
#define VT_BSTR 8
#define VT_DISPATCH 9

struct IDispatch;
struct ITypeInfo;
struct DISPPARAMS;
struct EXCEPINFO;

typedef struct tagVARIANT {
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        LONG lVal;
        BSTR bstrVal;
        IDispatch *pdispVal;
        struct {
            void *pvRecord;
            void *pRecInfo;
        } record; /* the largest member: the union's size */
    };
} VARIANT, VARIANTARG;

/* An empty VARIANT (VT_EMPTY). */
void WINAPI VariantInit(VARIANT *variant);
/* Frees what the VARIANT holds (a string, a reference) and empties it. */
HRESULT WINAPI VariantClear(VARIANT *variant);
/* A new BSTR holding a copy of the zero-terminated text; NULL for NULL. */
BSTR WINAPI SysAllocString(const OLECHAR *text);
void WINAPI SysFreeString(BSTR text);
/* The characters of the BSTR, its terminating zero not counted. */
UINT WINAPI SysStringLen(BSTR text);

struct IUnknown {
    virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void **object) = 0;
    virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
    virtual ULONG STDMETHODCALLTYPE Release() = 0;
};
typedef IUnknown *LPUNKNOWN;

struct IDispatch : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT *count) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo **info) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR *names, UINT count, LCID locale,
                                                    DISPID *ids) = 0;
    virtual HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID riid, LCID locale, WORD flags,
                                             DISPPARAMS *params, VARIANT *result, EXCEPINFO *exception,
                                             UINT *argumentError) = 0;
};

/* Readies COM for the thread: S_OK the first time, S_FALSE after that. */
HRESULT WINAPI CoInitialize(LPVOID reserved);
void WINAPI CoUninitialize(void);

/* ---- IAccessible --------------------------------------------------------- */

/* A child is named by a VARIANT of VT_I4: CHILDID_SELF for the object itself,
 * 1 and up for its children. */
struct IAccessible : IDispatch {
    virtual HRESULT STDMETHODCALLTYPE get_accParent(IDispatch **parent) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_accChildCount(LONG *count) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch **object) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR *name) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR *value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR *description) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT *role) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT *state) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR *help) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR *helpFile, VARIANT child, LONG *topic) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR *shortcut) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT *child) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT *children) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR *action) = 0;
    virtual HRESULT STDMETHODCALLTYPE accSelect(LONG flags, VARIANT child) = 0;
    virtual HRESULT STDMETHODCALLTYPE accLocation(LONG *left, LONG *top, LONG *width, LONG *height,
                                                  VARIANT child) = 0;
    virtual HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT *end) = 0;
    virtual HRESULT STDMETHODCALLTYPE accHitTest(LONG left, LONG top, VARIANT *child) = 0;
    virtual HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) = 0;
};

extern const IID IID_IUnknown;
extern const IID IID_IDispatch;
extern const IID IID_IAccessible;

#define ROLE_SYSTEM_CLIENT 0x0A
#define ROLE_SYSTEM_GROUPING 0x14
#define ROLE_SYSTEM_CELL 0x1D
#define ROLE_SYSTEM_LIST 0x21
#define ROLE_SYSTEM_LISTITEM 0x22
#define ROLE_SYSTEM_PUSHBUTTON 0x2B

#define STATE_SYSTEM_UNAVAILABLE 0x00000001
#define STATE_SYSTEM_SELECTED 0x00000002
#define STATE_SYSTEM_FOCUSED 0x00000004
#define STATE_SYSTEM_PRESSED 0x00000008
#define STATE_SYSTEM_CHECKED 0x00000010
#define STATE_SYSTEM_READONLY 0x00000040
#define STATE_SYSTEM_INVISIBLE 0x00008000
#define STATE_SYSTEM_OFFSCREEN 0x00010000
#define STATE_SYSTEM_FOCUSABLE 0x00100000
#define STATE_SYSTEM_SELECTABLE 0x00200000

#define NAVDIR_UP 0x1
#define NAVDIR_DOWN 0x2
#define NAVDIR_LEFT 0x3
#define NAVDIR_RIGHT 0x4
#define NAVDIR_NEXT 0x5
#define NAVDIR_PREVIOUS 0x6
#define NAVDIR_FIRSTCHILD 0x7
#define NAVDIR_LASTCHILD 0x8

/* What WM_GETOBJECT answers: a reference to the object for whoever asked
 * (a positive token), or an error (negative). */
LRESULT WINAPI LresultFromObject(REFIID riid, WPARAM wParam, LPUNKNOWN object);
/* The object behind a token WM_GETOBJECT answered, as the interface asked
 * for; each token gives its object once. */
HRESULT WINAPI ObjectFromLresult(LRESULT result, REFIID riid, WPARAM wParam, void **object);

#endif /* __cplusplus */
#endif /* WINAPI_OLEACC_H */
