#include "SecretServiceKeychain.h"

#include "platform/Log.h"

#include <libsecret/secret.h>
#include <memory>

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

struct ErrorFree
{
    void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;

struct PasswordFree
{
    // Wipes the secret's memory before freeing it.
    void operator()(gchar* password) const { secret_password_free(password); }
};
using PasswordPtr = std::unique_ptr<gchar, PasswordFree>;

struct ObjectUnref
{
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, ObjectUnref>;

QString errorText(const GError* error)
{
    return error ? QString::fromUtf8(error->message) : QString();
}

const QString unreachableText =
    QStringLiteral("No Secret Service answers on the session bus (%1): API keys can be neither read nor saved. Start "
                   "gnome-keyring or KWallet and restart TavolinAI.");

} // namespace

SecretServiceKeychain::SecretServiceKeychain(QString service)
    : m_service(service.toUtf8())
{ }

std::optional<QString> SecretServiceKeychain::read(const QString& key) const
{
    const QByteArray keyUtf8 = key.toUtf8();
    GError* rawError = nullptr;
    const PasswordPtr password(secret_password_lookup_sync(
        schema(), nullptr, &rawError, "service", m_service.constData(), "key", keyUtf8.constData(), nullptr));
    const ErrorPtr error(rawError);
    if (error) {
        warnOnce(unreachable, unreachableText.arg(errorText(error.get())));
        return std::nullopt;
    }
    if (!password) {
        diagnoseUnusableService();
        return std::nullopt;
    }
    if (!g_utf8_validate(password.get(), -1, nullptr)) {
        warnOnce(notText, QStringLiteral("A keychain item of TavolinAI does not hold text; it reads as empty."));
        return std::nullopt;
    }
    return QString::fromUtf8(password.get());
}

void SecretServiceKeychain::store(const QString& key, const QString& text)
{
    const QByteArray keyUtf8 = key.toUtf8();
    const QByteArray label = QStringLiteral("TavolinAI API key (%1)").arg(key).toUtf8();
    QByteArray secret = text.toUtf8();
    GError* rawError = nullptr;
    const gboolean stored = secret_password_store_sync(schema(),
                                                       SECRET_COLLECTION_DEFAULT,
                                                       label.constData(),
                                                       secret.constData(),
                                                       nullptr,
                                                       &rawError,
                                                       "service",
                                                       m_service.constData(),
                                                       "key",
                                                       keyUtf8.constData(),
                                                       nullptr);
    secret.fill('\0');
    const ErrorPtr error(rawError);
    if (!stored && !diagnoseUnusableService()) {
        warnOnce(writeFailed,
                 QStringLiteral("An API key could not be saved in the Secret Service (%1); it is not kept anywhere "
                                "else.")
                     .arg(error ? errorText(error.get()) : QStringLiteral("no answer")));
    }
}

void SecretServiceKeychain::remove(const QString& key)
{
    const QByteArray keyUtf8 = key.toUtf8();
    GError* rawError = nullptr;
    secret_password_clear_sync(
        schema(), nullptr, &rawError, "service", m_service.constData(), "key", keyUtf8.constData(), nullptr);
    const ErrorPtr error(rawError);
    // A missing item is no error; anything else means the key may still be stored.
    if (error && !diagnoseUnusableService()) {
        warnOnce(writeFailed,
                 QStringLiteral("An API key could not be removed from the Secret Service (%1).")
                     .arg(errorText(error.get())));
    }
}

bool SecretServiceKeychain::diagnoseUnusableService() const
{
    GError* rawError = nullptr;
    const GObjectPtr<SecretService> service(secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &rawError));
    const ErrorPtr error(rawError);
    if (!service) {
        warnOnce(unreachable, unreachableText.arg(errorText(error.get())));
        return true;
    }
    GError* rawCollectionError = nullptr;
    const GObjectPtr<SecretCollection> collection(secret_collection_for_alias_sync(
        service.get(), SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &rawCollectionError));
    const ErrorPtr collectionError(rawCollectionError);
    if (collectionError) {
        warnOnce(unreachable, unreachableText.arg(errorText(collectionError.get())));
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
