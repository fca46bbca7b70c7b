#include "platform/linux/keyring/SecretServiceKeychain.h"

#include "platform/Log.h"
#include "platform/linux/glib/GErrorSlot.h"
#include "platform/linux/glib/GObjectPtr.h"

#include <libsecret/secret.h>
#include <memory>
#include <utility>

namespace {

const SecretSchema* schema()
{
    static const SecretSchema passwordSchema = {
        "com.corbrook.tavolinai.Password",
        SECRET_SCHEMA_NONE,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"key", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
    };
    return &passwordSchema;
}

struct ValueUnref
{
    // The value's memory is wiped when the last reference goes.
    void operator()(SecretValue* value) const { secret_value_unref(value); }
};
using ValuePtr = std::unique_ptr<SecretValue, ValueUnref>;

struct HashTableUnref
{
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
using AttributesPtr = std::unique_ptr<GHashTable, HashTableUnref>;

AttributesPtr attributesFor(const QByteArray& service, const QByteArray& key)
{
    return AttributesPtr(
        secret_attributes_build(schema(), "service", service.constData(), "key", key.constData(), nullptr));
}

struct ContextUnref
{
    void operator()(GMainContext* context) const { g_main_context_unref(context); }
};

struct SourceDestroy
{
    void operator()(GSource* source) const
    {
        g_source_destroy(source);
        g_source_unref(source);
    }
};

struct Call
{
    const std::function<void(GAsyncResult*)>& finish;
    bool done = false;
};

void onFinished(GObject*, GAsyncResult* result, gpointer data)
{
    auto* call = static_cast<Call*>(data);
    call->finish(result);
    call->done = true;
}

gboolean cancelCall(gpointer cancellable)
{
    g_cancellable_cancel(static_cast<GCancellable*>(cancellable));
    return G_SOURCE_REMOVE;
}

const QString unreachableText =
    QStringLiteral("No Secret Service answers on the session bus (%1): API keys can be neither read nor saved. Start "
                   "gnome-keyring or KWallet and restart TavolinAI.");

} // namespace

SecretServiceKeychain::SecretServiceKeychain(QString service, std::chrono::milliseconds answerTimeout)
    : m_service(service.toUtf8())
    , m_answerTimeout(answerTimeout)
{ }

SecretServiceKeychain::~SecretServiceKeychain() = default;

bool SecretServiceKeychain::callWithin(const Start& start, const std::function<void(GAsyncResult*)>& finish) const
{
    const GObjectPtr<GCancellable> cancellable(g_cancellable_new());
    {
        const std::lock_guard lock(m_callsMutex);
        if (m_cancelled)
            return false;
        m_calls.insert(cancellable.get());
    }
    // The sync calls do the same: the call's own main context, turned on the calling thread.
    const std::unique_ptr<GMainContext, ContextUnref> context(g_main_context_new());
    g_main_context_push_thread_default(context.get());
    Call call{finish};
    start(cancellable.get(), onFinished, &call);
    {
        const std::unique_ptr<GSource, SourceDestroy> deadline(g_timeout_source_new(guint(m_answerTimeout.count())));
        g_source_set_callback(deadline.get(), cancelCall, cancellable.get(), nullptr);
        g_source_attach(deadline.get(), context.get());
        while (!call.done)
            g_main_context_iteration(context.get(), TRUE);
    }
    g_main_context_pop_thread_default(context.get());
    {
        const std::lock_guard lock(m_callsMutex);
        m_calls.remove(cancellable.get());
    }
    return !g_cancellable_is_cancelled(cancellable.get());
}

void SecretServiceKeychain::cancelPendingCalls()
{
    const std::lock_guard lock(m_callsMutex);
    m_cancelled = true;
    for (GCancellable* cancellable : std::as_const(m_calls))
        g_cancellable_cancel(cancellable);
}

bool SecretServiceKeychain::cancelled() const
{
    const std::lock_guard lock(m_callsMutex);
    return m_cancelled;
}

void SecretServiceKeychain::warnNoAnswer() const
{
    // Quitting ends the calls on purpose: nothing to tell then.
    if (cancelled())
        return;
    warnOnce(noAnswer,
             QStringLiteral("The Secret Service did not answer within %1 s: API keys read as empty and are not saved "
                            "until it does.")
                 .arg(double(m_answerTimeout.count()) / 1000.0));
}

std::optional<QString> SecretServiceKeychain::read(const QString& key) const
{
    const AttributesPtr attributes = attributesFor(m_service, key.toUtf8());
    GErrorSlot error;
    SecretValue* found = nullptr;
    const bool answered = callWithin(
        [&](GCancellable* cancellable, GAsyncReadyCallback done, gpointer call) {
            secret_service_lookup(nullptr, schema(), attributes.get(), cancellable, done, call);
        },
        [&](GAsyncResult* result) { found = secret_service_lookup_finish(nullptr, result, error.out()); });
    const ValuePtr value(found);
    // A value that arrived together with the timeout still counts.
    if (!answered && !value) {
        warnNoAnswer();
        return std::nullopt;
    }
    if (error.failed()) {
        warnOnce(unreachable, unreachableText.arg(error.message()));
        return std::nullopt;
    }
    if (!value) {
        diagnoseUnusableService();
        return std::nullopt;
    }
    gsize length = 0;
    const gchar* data = secret_value_get(value.get(), &length);
    if (!data || !g_utf8_validate(data, static_cast<gssize>(length), nullptr)) {
        warnOnce(notText, QStringLiteral("A keychain item of TavolinAI does not hold text; it reads as empty."));
        return std::nullopt;
    }
    return QString::fromUtf8(data, static_cast<qsizetype>(length));
}

void SecretServiceKeychain::store(const QString& key, const QString& text)
{
    const AttributesPtr attributes = attributesFor(m_service, key.toUtf8());
    const QByteArray label = QStringLiteral("TavolinAI API key (%1)").arg(key).toUtf8();
    QByteArray secret = text.toUtf8();
    const ValuePtr value(secret_value_new(secret.constData(), secret.size(), "text/plain"));
    secret.fill('\0');
    GErrorSlot error;
    gboolean stored = FALSE;
    const bool answered = callWithin(
        [&](GCancellable* cancellable, GAsyncReadyCallback done, gpointer call) {
            secret_service_store(nullptr,
                                 schema(),
                                 attributes.get(),
                                 SECRET_COLLECTION_DEFAULT,
                                 label.constData(),
                                 value.get(),
                                 cancellable,
                                 done,
                                 call);
        },
        [&](GAsyncResult* result) { stored = secret_service_store_finish(nullptr, result, error.out()); });
    if (!answered && !stored) {
        warnNoAnswer();
        return;
    }
    if (!stored && !diagnoseUnusableService()) {
        warnOnce(writeFailed,
                 QStringLiteral("An API key could not be saved in the Secret Service (%1); it is not kept anywhere "
                                "else.")
                     .arg(error.failed() ? error.message() : QStringLiteral("no answer")));
    }
}

void SecretServiceKeychain::remove(const QString& key)
{
    const AttributesPtr attributes = attributesFor(m_service, key.toUtf8());
    GErrorSlot error;
    const bool answered = callWithin(
        [&](GCancellable* cancellable, GAsyncReadyCallback done, gpointer call) {
            secret_service_clear(nullptr, schema(), attributes.get(), cancellable, done, call);
        },
        [&](GAsyncResult* result) { secret_service_clear_finish(nullptr, result, error.out()); });
    if (!answered) {
        warnNoAnswer();
        return;
    }
    // A missing item is no error; anything else means the key may still be stored.
    if (error.failed() && !diagnoseUnusableService()) {
        warnOnce(writeFailed,
                 QStringLiteral("An API key could not be removed from the Secret Service (%1).").arg(error.message()));
    }
}

bool SecretServiceKeychain::diagnoseUnusableService() const
{
    GErrorSlot error;
    SecretService* found = nullptr;
    bool answered = callWithin([](GCancellable* cancellable,
                                  GAsyncReadyCallback done,
                                  gpointer call) { secret_service_get(SECRET_SERVICE_NONE, cancellable, done, call); },
                               [&](GAsyncResult* result) { found = secret_service_get_finish(result, error.out()); });
    const GObjectPtr<SecretService> service(found);
    if (!answered) {
        warnNoAnswer();
        return true;
    }
    if (!service) {
        warnOnce(unreachable, unreachableText.arg(error.message()));
        return true;
    }
    GErrorSlot collectionError;
    SecretCollection* foundCollection = nullptr;
    answered = callWithin(
        [&service](GCancellable* cancellable, GAsyncReadyCallback done, gpointer call) {
            secret_collection_for_alias(
                service.get(), SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, cancellable, done, call);
        },
        [&](GAsyncResult* result) {
            foundCollection = secret_collection_for_alias_finish(result, collectionError.out());
        });
    const GObjectPtr<SecretCollection> collection(foundCollection);
    if (!answered) {
        warnNoAnswer();
        return true;
    }
    if (collectionError.failed()) {
        warnOnce(unreachable, unreachableText.arg(collectionError.message()));
        return true;
    }
    if (!collection) {
        warnOnce(noDefaultCollection,
                 QStringLiteral("The Secret Service has no default keyring: API keys can be neither read nor saved "
                                "until one is created."));
        return true;
    }
    if (secret_collection_get_locked(collection.get())) {
        warnOnce(locked, QStringLiteral("The default keyring is locked: API keys read as empty until it is unlocked."));
        return true;
    }
    return false;
}

void SecretServiceKeychain::warnOnce(Trouble trouble, const QString& text) const
{
    if (m_warned.fetch_or(trouble) & trouble)
        return;
    Log::warning(lcPlatform(), text);
}
