#pragma once

#include "app/ViewModule.h"

#include <functional>
#include <memory>

class TdmJPK;

// The view module on the real data module: TdmJPK made on whatever thread
// opens the database and handed to the GUI thread with its connections;
// the views come from the function given.
class TDatabaseViews : public TViewModule {
public:
    using TMakeViews = std::function<TViewFactory(const TPathInit &paths, TdmJPK &dm)>;
    explicit TDatabaseViews(TMakeViews makeViews);
    // Frees the data module (on the thread it was handed to).
    ~TDatabaseViews() override;
    TDatabaseViews(const TDatabaseViews &) = delete;
    TDatabaseViews &operator=(const TDatabaseViews &) = delete;

    void prepare(const TPathInit &paths) override;
    TDatabaseState openDatabase(QThread *owner) override;
    TViewFactory views(const TPathInit &paths) override;

    TdmJPK *dataModule() const { return dm_.get(); }

private:
    TMakeViews makeViews_;
    const TPathInit *paths_ = nullptr; // the start's folders (they outlive the module)
    std::unique_ptr<TdmJPK> dm_;
};
