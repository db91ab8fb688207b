// The COM pieces accessible objects pass around: interface ids, BSTR and
// VARIANT.
#include <oleacc.h>

#include <cstdlib>
#include <cstring>

const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IAccessible = {0x618736E0, 0x3C3D, 0x11CF, {0x81, 0x0C, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

/* Type and reserved words zeroed, nothing held. */
void WINAPI VariantInit(VARIANT *variant) {
    if (variant) std::memset(variant, 0, sizeof *variant);
}

/* Frees a string, releases an object, and leaves the VARIANT empty. */
HRESULT WINAPI VariantClear(VARIANT *variant) {
    if (!variant) return E_INVALIDARG;
    if (variant->vt == VT_BSTR) SysFreeString(variant->bstrVal);
    if (variant->vt == VT_DISPATCH && variant->pdispVal) variant->pdispVal->Release();
    VariantInit(variant);
    return S_OK;
}

/* The byte length in a 32-bit prefix, then the characters and a zero. */
BSTR WINAPI SysAllocString(const OLECHAR *text) {
    if (!text) return nullptr;
    size_t length = 0;
    while (text[length]) ++length;
    const DWORD bytes = DWORD(length * sizeof(OLECHAR));
    auto *block = static_cast<unsigned char *>(std::malloc(sizeof(DWORD) + bytes + sizeof(OLECHAR)));
    if (!block) return nullptr;
    std::memcpy(block, &bytes, sizeof bytes);
    BSTR result = reinterpret_cast<BSTR>(block + sizeof(DWORD));
    std::memcpy(result, text, bytes + sizeof(OLECHAR));
    return result;
}

void WINAPI SysFreeString(BSTR text) {
    if (text) std::free(reinterpret_cast<unsigned char *>(text) - sizeof(DWORD));
}

UINT WINAPI SysStringLen(BSTR text) {
    if (!text) return 0;
    DWORD bytes;
    std::memcpy(&bytes, reinterpret_cast<unsigned char *>(text) - sizeof(DWORD), sizeof bytes);
    return UINT(bytes / sizeof(OLECHAR));
}

/* The program has one thread and no apartments: only the count is kept. */
static int comInitialized;
HRESULT WINAPI CoInitialize(LPVOID reserved) {
    (void)reserved;
    return comInitialized++ ? S_FALSE : S_OK;
}
void WINAPI CoUninitialize(void) {
    if (comInitialized > 0) --comInitialized;
}
