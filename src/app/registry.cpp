// Each window family registers its openers here; a static library would drop
// self-registering objects that nothing references.
#include "app/registry.h"

// Declared here rather than in a header; each is defined beside its own family's windows, and
// calling it below is what makes the linker keep it.
void registerAdminWindows();
void registerServerWindows();
void registerChainWindows();
void registerPartyWindows();
void registerGoodsWindows();
void registerSlipWindows();
void registerRecordWindows();
void registerLedgerWindows();
void registerStockWindows();
void registerAssemblyWindows();
void registerIncomeExpenseWindows();
void registerPaymentWindows();
void registerStatementWindows();
void registerOwnerWindows();
void registerMoneyWindows();
void registerWebWindows();
void registerMemberWindows();

void Windows::registerAll() {
    // Repeat calls return at once, so start-up and tests may both call this without any family
    // registering twice.
    static bool done = false;
    if (done) return;
    // The flag is set before the calls, so a registration that reaches registerAll again returns
    // instead of recursing.
    done = true;
    registerAdminWindows();
    registerServerWindows();
    registerChainWindows();
    registerPartyWindows();
    registerGoodsWindows();
    registerSlipWindows();
    registerRecordWindows();
    registerLedgerWindows();
    registerStockWindows();
    registerAssemblyWindows();
    registerIncomeExpenseWindows();
    registerPaymentWindows();
    registerStatementWindows();
    registerOwnerWindows();
    registerMoneyWindows();
    registerWebWindows();
    registerMemberWindows();
}
