#include "server/product_codes.h"
#include "server/relay_server.h"
#include "server/reply_envelope.h"

namespace orvo {

RelayServer::Next RelayServer::registerClient(const MsgHeaderView& header,
                                              ConnectionId connection) {
    const OptionalText productCode = header.fromProductCode;
    const OptionalText deviceId = header.fromDeviceId;
    if (!admitsRegistration(header)) return refuseRegistration(header, connection);

    // A terminal that is registered already: the newcomer is shut out and the earlier entry
    // forgotten, so that the terminal registers afresh. With the store's list on, a newcomer
    // from another address leaves the registered terminal alone.
    if (productCode && deviceId) {
        if (const OrderIndex* sameDevice = clients_.withDeviceId(*deviceId)) {
            for (const auto& [order, entry] : *sameDevice) {
                if (entry->client.productCode != *productCode) continue;
                const ConnectionId earlier = entry->connection;
                if (keepsItsPlace(earlier, connection))
                    return refuseTakingPlace(header, earlier, connection);
                line_.assign("총 ").append(std::to_string(clients_.size())).append("개");
                logAboutPeer(connection, line_);
                line_.assign("동일한 클라이언트가 연결되어 있음 - ").append(*productCode);
                logAboutPeer(connection, line_);
                closeConnection(connection, true);
                clients_.removeClientSilently(earlier);
                if (const auto found = connections_.find(earlier); found != connections_.end())
                    recountUnregistered(earlier, found->second);
                return Next::stop;
            }
        }
    }

    if (productCode && isServedProductCode(*productCode)) {
        if (!deviceId) {
            logUnhandled(connection, "\"register_client\"에 \"from_device_id\"가 없음");
            return Next::proceed;
        }
        clients_.addClient(connection, Client{std::string(*productCode), std::string(*deviceId),
                                              std::chrono::system_clock::now()});
        recountUnregistered(connection, connections_.at(connection));
        if (*productCode == product::mainPos) mainPosRegistered(header, connection);
    }

    send(connection, toWireFrame(replyEnvelope("ack_register_client", header.messageId, productCode,
                                               deviceId, "Client registration success", 200)));
    return Next::proceed;
}

}  // namespace orvo
