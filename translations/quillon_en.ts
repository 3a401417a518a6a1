<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="it_IT">
<context>
    <name>Quillon</name>
    <message>
        <source>Tempo impiegato: </source>
        <translation>Time taken: </translation>
    </message>
    <message>
        <source>gg | giorni per TempoImpiegato</source>
        <translation>d | days for TempoImpiegato</translation>
    </message>
    <message>
        <source>h | ore per TempoImpiegato</source>
        <translation>h | hours for TempoImpiegato</translation>
    </message>
    <message>
        <source>m | minuti per TempoImpiegato</source>
        <translation>m | minutes for TempoImpiegato</translation>
    </message>
    <message>
        <source>s | secondi per TempoImpiegato</source>
        <translation>s | seconds for TempoImpiegato</translation>
    </message>
    <message>
        <source>ms | millisecondi per TempoImpiegato</source>
        <translation>ms | milliseconds for TempoImpiegato</translation>
    </message>
    <message>
        <source>(ora di inizio &quot;%s&quot; probabilmente errata!)</source>
        <translation>(start time &quot;%s&quot; is probably wrong!)</translation>
    </message>
    <message>
        <source>Il file &quot;%1&quot; indicato sulla riga di comando non esiste.</source>
        <translation>The file &quot;%1&quot; given on the command line does not exist.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; indicato sulla riga di comando non è un file di database.</source>
        <translation>&quot;%1&quot; given on the command line is not a database file.</translation>
    </message>
    <message>
        <source>Il file &quot;%1&quot; indicato sulla riga di comando non si può leggere: %2</source>
        <translation>The file &quot;%1&quot; given on the command line cannot be read: %2</translation>
    </message>
    <message>
        <source>Il file &quot;%1&quot; indicato sulla riga di comando non è un database SQLite, Access o Firebird.</source>
        <translation>The file &quot;%1&quot; given on the command line is not a SQLite, Access or Firebird database.</translation>
    </message>
    <message>
        <source>&amp;Sì</source>
        <translation>&amp;Yes</translation>
    </message>
    <message>
        <source>Apre l&apos;istruzione SQL</source>
        <translation>Opens the SQL statement</translation>
    </message>
    <message>
        <source>Esegue l&apos;istruzione SQL</source>
        <translation>Executes the SQL statement</translation>
    </message>
    <message>
        <source>Chiude la tabella mostrata</source>
        <translation>Closes the table shown</translation>
    </message>
    <message>
        <source>Salva il risultato in un file di testo separato da TAB</source>
        <translation>Saves the result to a tab-separated text file</translation>
    </message>
    <message>
        <source>Svuota la casella con le istruzioni SQL</source>
        <translation>Empties the SQL statement box</translation>
    </message>
    <message>
        <source>Elimina il primo carattere di ogni riga delle istruzioni SQL</source>
        <translation>Deletes the first character of every line of the SQL statements</translation>
    </message>
    <message>
        <source>Chiude il programma</source>
        <translation>Closes the program</translation>
    </message>
    <message>
        <source>Copia negli appunti la griglia del risultato (testo separato da TAB)</source>
        <translation>Copies the result grid to the clipboard (tab-separated text)</translation>
    </message>
    <message>
        <source>Mostra l&apos;elenco delle tabelle</source>
        <translation>Shows the list of tables</translation>
    </message>
    <message>
        <source>Per ogni tabella mostra quanti record sonno contenuti.</source>
        <translation>Shows how many records each table holds.</translation>
    </message>
    <message>
        <source>Mostra i campi delle tabelle</source>
        <translation>Shows the fields of the tables</translation>
    </message>
    <message>
        <source>Commenta/Decommenta le righe selezionate (ctrl+/)</source>
        <translation>Comments/uncomments the selected lines (ctrl+/)</translation>
    </message>
    <message>
        <source>Connessione</source>
        <translation>Connection</translation>
    </message>
    <message>
        <source>Griglia del risultato</source>
        <translation>Result grid</translation>
    </message>
    <message>
        <source>Registro delle attività</source>
        <translation>Activity log</translation>
    </message>
    <message>
        <source>Salva file...</source>
        <translation>Save file...</translation>
    </message>
    <message>
        <source>File di testo (*.txt);;File CSV (*.csv);;Tutti i file (*.*)</source>
        <translation>Text files (*.txt);;CSV files (*.csv);;All files (*.*)</translation>
    </message>
    <message>
        <source>Origine dati</source>
        <translation>Data source</translation>
    </message>
    <message>
        <source>Utente</source>
        <translation>User</translation>
    </message>
    <message>
        <source>Porta</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>Database (nome del file)</source>
        <translation>Database (file name)</translation>
    </message>
    <message>
        <source>Sfoglia</source>
        <translation>Browse</translation>
    </message>
    <message>
        <source>Connessione aperta.  </source>
        <translation>Connection open.  </translation>
    </message>
    <message>
        <source>Istruzioni SQL</source>
        <translation>SQL statements</translation>
    </message>
    <message>
        <source>Salvate %1 righe in &quot;%2&quot; come testo separato da TAB.</source>
        <translation>Saved %1 rows to &quot;%2&quot; as tab-separated text.</translation>
    </message>
    <message>
        <source>Copiato negli appunti %1 righe.</source>
        <translation>Copied %1 rows to the clipboard.</translation>
    </message>
    <message>
        <source>Inizio</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Cancellare la riga selezionata?</source>
        <translation>Delete the selected row?</translation>
    </message>
    <message>
        <source>La riga modificata non è stata salvata:
%1

Scartare la modifica e continuare?</source>
        <translation>The changed row was not saved:
%1

Discard the change and continue?</translation>
    </message>
    <message>
        <source>Modifica della riga scartata.</source>
        <translation>Row change discarded.</translation>
    </message>
    <message>
        <source>Tabelle con almeno un record:</source>
        <translation>Tables with at least one record:</translation>
    </message>
    <message>
        <source>L&apos;elenco delle tabelle non ha le colonne SCHEMA_NAME e TABLE_NAME.</source>
        <translation>The list of tables has no SCHEMA_NAME and TABLE_NAME columns.</translation>
    </message>
    <message>
        <source>Conteggio non numerico: &quot;%1&quot;</source>
        <translation>Count is not a number: &quot;%1&quot;</translation>
    </message>
    <message>
        <source>Campi della tabella &quot;%1&quot;</source>
        <translation>Fields of table &quot;%1&quot;</translation>
    </message>
    <message>
        <source>Apertura Sql in corso...</source>
        <translation>Opening Sql...</translation>
    </message>
    <message>
        <source>Sql aperto.  </source>
        <translation>Sql open.  </translation>
    </message>
    <message>
        <source>Sql NON aperto.</source>
        <translation>Sql NOT open.</translation>
    </message>
    <message>
        <source>Esecuzione Sql...</source>
        <translation>Executing Sql...</translation>
    </message>
    <message>
        <source>accesso negato</source>
        <translation>access denied</translation>
    </message>
    <message>
        <source>formato non valido</source>
        <translation>invalid format</translation>
    </message>
    <message>
        <source>Impostazioni salvate non lette (%1: %2): uso i valori iniziali.</source>
        <translation>Saved settings not read (%1: %2): using the initial values.</translation>
    </message>
    <message>
        <source>Impostazioni non salvate (%1: %2)</source>
        <translation>Settings not saved (%1: %2)</translation>
    </message>
    <message>
        <source>Sql eseguito. RowsAffected= </source>
        <translation>Sql executed. RowsAffected= </translation>
    </message>
    <message>
        <source>.  Tempo impiegato: </source>
        <translation>.  Time taken: </translation>
    </message>
    <message>
        <source>Domanda</source>
        <translation>Question</translation>
    </message>
    <message>
        <source>Non sembra una istruzione SELECT, sei sicuro di voler fare OPEN?</source>
        <translation>This does not look like a SELECT statement, are you sure you want to OPEN it?</translation>
    </message>
    <message>
        <source>Sembra una istruzione SELECT, sei sicuro di voler fare EXEC?</source>
        <translation>This looks like a SELECT statement, are you sure you want to EXEC it?</translation>
    </message>
    <message>
        <source>Indicare il nome della tabella</source>
        <translation>Give the name of the table</translation>
    </message>
    <message>
        <source>Codifica dei caratteri non gestita: %1</source>
        <translation>Character encoding not supported: %1</translation>
    </message>
    <message>
        <source>Impossibile salvare &quot;%1&quot;: %2</source>
        <translation>Cannot save &quot;%1&quot;: %2</translation>
    </message>
    <message>
        <source>Griglia in sola lettura: la connessione è aperta con &quot;Read only&quot; selezionato.</source>
        <translation>Read-only grid: the connection is open with &quot;Read only&quot; checked.</translation>
    </message>
    <message>
        <source>La griglia non mostra alcun risultato da modificare.</source>
        <translation>The grid shows no result to change.</translation>
    </message>
    <message>
        <source>Attendere. Lavoro in corso...</source>
        <translation>Please wait. Working...</translation>
    </message>
    <message>
        <source>Connessione persa.</source>
        <translation>Connection lost.</translation>
    </message>
    <message>
        <source>Driver &quot;%1&quot; non disponibile in questa installazione.</source>
        <translation>Driver &quot;%1&quot; is not available in this installation.</translation>
    </message>
    <message>
        <source>Libreria client di %1 non disponibile (%2): %3</source>
        <translation>%1 client library not available (%2): %3</translation>
    </message>
    <message>
        <source>Libreria client di %1 non adatta (%2): manca la funzione %3</source>
        <translation>%1 client library not suitable (%2): function %3 is missing</translation>
    </message>
    <message>
        <source>Porta non valida: &quot;%1&quot;.</source>
        <translation>Invalid port: &quot;%1&quot;.</translation>
    </message>
    <message>
        <source>Connessione non aperta.</source>
        <translation>Connection not open.</translation>
    </message>
    <message>
        <source>Libreria client di MySQL/MariaDB (%1) non inizializzata.</source>
        <translation>MySQL/MariaDB client library (%1) not initialised.</translation>
    </message>
    <message>
        <source>L&apos;istruzione ha %1 parametri, ne sono stati dati %2.</source>
        <translation>The statement has %1 parameters, %2 were given.</translation>
    </message>
    <message>
        <source>Indicare il file del database MS Access.</source>
        <translation>Give the MS Access database file.</translation>
    </message>
    <message>
        <source>Il driver MDBTools non accetta il carattere &apos;;&apos; nel nome del file: %1</source>
        <translation>The MDBTools driver does not accept the character &apos;;&apos; in the file name: %1</translation>
    </message>
    <message>
        <source>File del database MS Access non trovato: %1</source>
        <translation>MS Access database file not found: %1</translation>
    </message>
    <message>
        <source>Parametri di connessione troppo lunghi.</source>
        <translation>Connection parameters too long.</translation>
    </message>
    <message>
        <source>Gestore ODBC (unixODBC) non disponibile.</source>
        <translation>ODBC driver manager (unixODBC) not available.</translation>
    </message>
    <message>
        <source>Gestore ODBC non utilizzabile.</source>
        <translation>ODBC driver manager not usable.</translation>
    </message>
    <message>
        <source>Impossibile aprire il database MS Access.</source>
        <translation>Cannot open the MS Access database.</translation>
    </message>
    <message>
        <source>Connessione ODBC non riuscita.</source>
        <translation>ODBC connection failed.</translation>
    </message>
    <message>
        <source>Il database MS Access è in sola lettura: il driver MDBTools non esegue INSERT, UPDATE, DELETE né modifiche alla struttura (%1).</source>
        <translation>The MS Access database is read-only: the MDBTools driver runs no INSERT, UPDATE, DELETE nor changes to the structure (%1).</translation>
    </message>
    <message>
        <source>Istruzione non compresa dal driver MDBTools (%1). Il driver accetta SELECT semplici su una sola tabella, con WHERE, LIKE, IS NULL e TOP; non accetta ORDER BY, alias AS, DISTINCT, join, IN (...) né espressioni.</source>
        <translation>Statement not understood by the MDBTools driver (%1). The driver accepts simple SELECTs on one table, with WHERE, LIKE, IS NULL and TOP; it does not accept ORDER BY, AS aliases, DISTINCT, joins, IN (...) nor expressions.</translation>
    </message>
    <message>
        <source>Esecuzione dell&apos;istruzione non riuscita.</source>
        <translation>Executing the statement failed.</translation>
    </message>
    <message>
        <source>Una transazione è già aperta.</source>
        <translation>A transaction is already open.</translation>
    </message>
    <message>
        <source>Impossibile aprire la transazione.</source>
        <translation>Cannot open the transaction.</translation>
    </message>
    <message>
        <source>Conferma della transazione non riuscita.</source>
        <translation>Committing the transaction failed.</translation>
    </message>
    <message>
        <source>Annullamento della transazione non riuscito.</source>
        <translation>Rolling back the transaction failed.</translation>
    </message>
    <message>
        <source>Impossibile leggere il catalogo.</source>
        <translation>Cannot read the catalogue.</translation>
    </message>
    <message>
        <source>Impossibile leggere l&apos;elenco delle tabelle.</source>
        <translation>Cannot read the list of tables.</translation>
    </message>
    <message>
        <source>Impossibile leggere i campi della tabella.</source>
        <translation>Cannot read the fields of the table.</translation>
    </message>
    <message>
        <source>Impossibile preparare l&apos;istruzione ODBC.</source>
        <translation>Cannot prepare the ODBC statement.</translation>
    </message>
    <message>
        <source>La connessione è stata chiusa.</source>
        <translation>The connection was closed.</translation>
    </message>
    <message>
        <source>Impossibile leggere le colonne del risultato.</source>
        <translation>Cannot read the columns of the result.</translation>
    </message>
    <message>
        <source>Impossibile leggere un valore della colonna %1.</source>
        <translation>Cannot read a value of column %1.</translation>
    </message>
    <message>
        <source>Impossibile leggere le righe del risultato.</source>
        <translation>Cannot read the rows of the result.</translation>
    </message>
    <message>
        <source>Impossibile passare al risultato successivo.</source>
        <translation>Cannot move to the next result.</translation>
    </message>
    <message>
        <source>Memoria insufficiente per aprire la connessione.</source>
        <translation>Not enough memory to open the connection.</translation>
    </message>
    <message>
        <source>La transazione era già fallita: COMMIT l&apos;ha annullata (ROLLBACK).</source>
        <translation>The transaction had already failed: COMMIT rolled it back (ROLLBACK).</translation>
    </message>
    <message>
        <source>COPY ... TO STDOUT non è supportato: i dati copiati sono stati scartati.</source>
        <translation>COPY ... TO STDOUT is not supported: the copied data were discarded.</translation>
    </message>
    <message>
        <source>Valore non valido per %1: &quot;%2&quot; (ammessi: %3).</source>
        <translation>Invalid value for %1: &quot;%2&quot; (allowed: %3).</translation>
    </message>
    <message>
        <source>Indicare il file del database SQLite (parametro Database).</source>
        <translation>Give the SQLite database file (Database parameter).</translation>
    </message>
    <message>
        <source>Impossibile aprire il database SQLite &quot;%1&quot;: %2</source>
        <translation>Cannot open the SQLite database &quot;%1&quot;: %2</translation>
    </message>
    <message>
        <source>Connessione chiusa prima della fine dei risultati.</source>
        <translation>Connection closed before the end of the results.</translation>
    </message>
    <message>
        <source>La connessione sta già eseguendo un&apos;altra operazione.</source>
        <translation>The connection is already running another operation.</translation>
    </message>
    <message>
        <source>Una definizione di connessione deve avere un nome.</source>
        <translation>A connection definition must have a name.</translation>
    </message>
    <message>
        <source>La definizione di connessione &quot;%1&quot; esiste già.</source>
        <translation>The connection definition &quot;%1&quot; already exists.</translation>
    </message>
    <message>
        <source>Definizione di connessione &quot;%1&quot; non trovata.</source>
        <translation>Connection definition &quot;%1&quot; not found.</translation>
    </message>
    <message>
        <source>La connessione è stata riaperta: il risultato precedente non è più disponibile.</source>
        <translation>The connection was reopened: the previous result is no longer available.</translation>
    </message>
    <message>
        <source>Il data set non è collegato a una connessione.</source>
        <translation>The data set is not attached to a connection.</translation>
    </message>
    <message>
        <source>Impossibile scrivere le righe di questo risultato: non provengono da una tabella.</source>
        <translation>Cannot write the rows of this result: they do not come from a table.</translation>
    </message>
    <message>
        <source>L&apos;istruzione è stata eseguita ma non restituisce righe da mostrare.</source>
        <translation>The statement was executed but returns no rows to show.</translation>
    </message>
    <message>
        <source>Il data set è chiuso.</source>
        <translation>The data set is closed.</translation>
    </message>
    <message>
        <source>Campo &quot;%1&quot; non trovato.</source>
        <translation>Field &quot;%1&quot; not found.</translation>
    </message>
    <message>
        <source>La tabella da cui provengono le righe non esiste più: il risultato non è modificabile.</source>
        <translation>The table the rows come from no longer exists: the result cannot be changed.</translation>
    </message>
    <message>
        <source>Il data set è in sola lettura: %1 non è permesso.</source>
        <translation>The data set is read-only: %1 is not allowed.</translation>
    </message>
    <message>
        <source>%1 non è abilitato per questo data set.</source>
        <translation>%1 is not enabled for this data set.</translation>
    </message>
    <message>
        <source>Servono %1 valori, uno per campo; ne sono stati dati %2.</source>
        <translation>%1 values are needed, one per field; %2 were given.</translation>
    </message>
    <message>
        <source>la modifica</source>
        <translation>the change</translation>
    </message>
    <message>
        <source>Riga %1 inesistente.</source>
        <translation>Row %1 does not exist.</translation>
    </message>
    <message>
        <source>la cancellazione</source>
        <translation>the deletion</translation>
    </message>
    <message>
        <source>Il risultato unisce colonne di più tabelle: non è modificabile.</source>
        <translation>The result joins columns of several tables: it cannot be changed.</translation>
    </message>
    <message>
        <source>Il risultato unisce le tabelle %1: non è modificabile.</source>
        <translation>The result joins the tables %1: it cannot be changed.</translation>
    </message>
    <message>
        <source>La colonna &quot;%1&quot; è calcolata: il risultato non è modificabile.</source>
        <translation>The column &quot;%1&quot; is computed: the result cannot be changed.</translation>
    </message>
    <message>
        <source>La colonna &quot;%1&quot; della tabella compare più volte nel risultato: il risultato non è modificabile.</source>
        <translation>The table&apos;s column &quot;%1&quot; appears more than once in the result: the result cannot be changed.</translation>
    </message>
    <message>
        <source>Impossibile scrivere le righe di questo risultato: %1.</source>
        <translation>Cannot write the rows of this result: %1.</translation>
    </message>
    <message>
        <source>il testo dell&apos;istruzione non è completo</source>
        <translation>the statement text is incomplete</translation>
    </message>
    <message>
        <source>non è una SELECT</source>
        <translation>it is not a SELECT</translation>
    </message>
    <message>
        <source>una SELECT DISTINCT non corrisponde a righe della tabella</source>
        <translation>a SELECT DISTINCT does not match rows of the table</translation>
    </message>
    <message>
        <source>l&apos;elenco dei campi contiene espressioni</source>
        <translation>the field list contains expressions</translation>
    </message>
    <message>
        <source>l&apos;elenco dei campi contiene espressioni o alias</source>
        <translation>the field list contains expressions or aliases</translation>
    </message>
    <message>
        <source>manca la clausola FROM</source>
        <translation>the FROM clause is missing</translation>
    </message>
    <message>
        <source>la clausola FROM non nomina una tabella</source>
        <translation>the FROM clause names no table</translation>
    </message>
    <message>
        <source>l&apos;istruzione non legge da una sola tabella</source>
        <translation>the statement does not read from a single table</translation>
    </message>
    <message>
        <source>il testo contiene più di un&apos;istruzione</source>
        <translation>the text holds more than one statement</translation>
    </message>
    <message>
        <source>le righe del risultato non corrispondono a righe della tabella</source>
        <translation>the rows of the result do not match rows of the table</translation>
    </message>
    <message>
        <source>Le righe del risultato non corrispondono una a una a righe della tabella (DISTINCT, GROUP BY o UNION): il risultato non è modificabile.</source>
        <translation>The rows of the result do not match rows of the table one to one (DISTINCT, GROUP BY or UNION): the result cannot be changed.</translation>
    </message>
    <message>
        <source>Il risultato unisce più tabelle, o più copie di una tabella: non è modificabile.</source>
        <translation>The result joins several tables, or several copies of one table: it cannot be changed.</translation>
    </message>
    <message>
        <source>Errore sconosciuto nel motore di database.</source>
        <translation>Unknown error in the database engine.</translation>
    </message>
    <message>
        <source>GetInstance richiede il proprietario della query.</source>
        <translation>GetInstance needs the owner of the query.</translation>
    </message>
    <message>
        <source>Il nome &quot;%1&quot; è già usato da un altro componente.</source>
        <translation>The name &quot;%1&quot; is already used by another component.</translation>
    </message>
    <message>
        <source>Esegue istruzioni SQL su un database alla volta: origini dati ODBC, PostgreSQL, MySQL/MariaDB, SQL Server e file SQLite, Access e Firebird.</source>
        <translation>Runs SQL against one database at a time: ODBC data sources, PostgreSQL, MySQL/MariaDB, SQL Server and SQLite, Access and Firebird files.</translation>
    </message>
    <message>
        <source>Un file di database SQLite, Access o Firebird da aprire. La scheda giusta si apre con il nome del file, pronta per Connect.</source>
        <translation>A SQLite, Access or Firebird database file to open. Its tab opens with the file name filled in, ready for Connect.</translation>
    </message>
    <message>
        <source>Opzione sconosciuta ignorata: %1 (quillon --help elenca le opzioni).</source>
        <translation>Unknown option ignored: %1 (quillon --help lists the options).</translation>
    </message>
    <message>
        <source>Si apre un file alla volta: ignorati %1.</source>
        <translation>One file is opened at a time: ignored %1.</translation>
    </message>
    <message>
        <source>Impostazioni non salvabili: &quot;%1&quot; non si può scrivere.</source>
        <translation>Settings cannot be saved: &quot;%1&quot; cannot be written.</translation>
    </message>
    <message>
        <source>Impossibile creare il database iniziale &quot;%1&quot;: %2</source>
        <translation>Cannot create the initial database &quot;%1&quot;: %2</translation>
    </message>
    <message>
        <source>Copia negli appunti annullata: gli appunti non sono cambiati.</source>
        <translation>Copy to the clipboard cancelled: the clipboard has not changed.</translation>
    </message>
    <message>
        <source>Tabelle contate: %1</source>
        <translation>Tables counted: %1</translation>
    </message>
    <message>
        <source>Righe scritte: %1</source>
        <translation>Rows written: %1</translation>
    </message>
    <message>
        <source>Salvataggio annullato: &quot;%1&quot; non è stato scritto.</source>
        <translation>Save cancelled: &quot;%1&quot; was not written.</translation>
    </message>
    <message>
        <source>Righe copiate: %1</source>
        <translation>Rows copied: %1</translation>
    </message>
    <message>
        <source>Conteggio annullato dopo %1 tabelle.</source>
        <translation>Count cancelled after %1 tables.</translation>
    </message>
    <message>
        <source>Il campo %1 contiene un carattere nullo (NUL), che non può essere trasmesso.</source>
        <translation>The field %1 contains a null character (NUL), which cannot be sent.</translation>
    </message>
    <message>
        <source>Il campo %1 contiene il carattere &apos;%2&apos;, che il driver %3 non può trasmettere.</source>
        <translation>The field %1 contains the character &apos;%2&apos;, which the %3 driver cannot send.</translation>
    </message>
    <message>
        <source>Il campo %1 supera i %2 caratteri che il driver %3 può trasmettere.</source>
        <translation>The field %1 is longer than the %2 characters the %3 driver can send.</translation>
    </message>
    <message>
        <source>Il campo %1 supera i 255 byte che il client Firebird può trasmettere.</source>
        <translation>The field %1 is longer than the 255 bytes the Firebird client can send.</translation>
    </message>
    <message>
        <source>Read only: SET TRANSACTION aprirebbe una transazione scrivibile. Nulla è stato eseguito; per scrivere usa Exec.</source>
        <translation>Read only: SET TRANSACTION would open a writable transaction. Nothing was run; to write, use Exec.</translation>
    </message>
    <message>
        <source>Il campo Server indica una porta non valida: &quot;%1&quot;.</source>
        <translation>The Server field gives an invalid port: &quot;%1&quot;.</translation>
    </message>
    <message>
        <source>File del database MS Access vuoto o danneggiato: %1</source>
        <translation>MS Access database file empty or damaged: %1</translation>
    </message>
    <message>
        <source>Conteggio delle righe non riuscito.</source>
        <translation>Counting the rows failed.</translation>
    </message>
    <message>
        <source>Preparazione dell&apos;istruzione non riuscita.</source>
        <translation>Preparing the statement failed.</translation>
    </message>
    <message>
        <source>Impossibile passare il valore %1.</source>
        <translation>Cannot pass value %1.</translation>
    </message>
    <message>
        <source>Read only: il testo ha un apice non chiuso e non si può stabilire che non scriva. Nulla è stato eseguito.</source>
        <translation>Read only: the text has an unclosed quote, so it cannot be told that it does not write. Nothing was run.</translation>
    </message>
    <message>
        <source>Read only: %1 non è ammesso in sola lettura. Nulla è stato eseguito; per scrivere usa Exec.</source>
        <translation>Read only: %1 is not allowed when reading only. Nothing was run; to write, use Exec.</translation>
    </message>
    <message>
        <source>Read only: è aperta una transazione iniziata con Exec. Concludila con Exec (COMMIT o ROLLBACK) prima di usare Open. Nulla è stato eseguito.</source>
        <translation>Read only: a transaction begun with Exec is open. End it with Exec (COMMIT or ROLLBACK) before using Open. Nothing was run.</translation>
    </message>
    <message>
        <source>Riga non trovata: forse è stata modificata o cancellata da un altro utente. Nulla è stato scritto.</source>
        <translation>Row not found: another user may have changed or deleted it. Nothing was written.</translation>
    </message>
    <message>
        <source>L&apos;istruzione avrebbe interessato %1 righe invece di una. Nulla è stato scritto.</source>
        <translation>The statement would have affected %1 rows instead of one. Nothing was written.</translation>
    </message>
    <message>
        <source>Lettura della riga scritta non riuscita.</source>
        <translation>Reading back the written row failed.</translation>
    </message>
    <message>
        <source>Righe lette: %1</source>
        <translation>Rows fetched: %1</translation>
    </message>
    <message>
        <source>Il campo %1 contiene il carattere &apos;%2&apos;, che il client %3 legge come separatore di più valori.</source>
        <translation>The field %1 contains the character &apos;%2&apos;, which the %3 client reads as a separator between several values.</translation>
    </message>
    <message>
        <source>Scritta una sola riga, quella mostrata: le righe che il database trova uguali a questa in ogni colonna sono %1.</source>
        <translation>One row written, the one shown: the database finds %1 rows equal to it in every column.</translation>
    </message>
    <message>
        <source>Il collegamento al server è stato chiuso dopo un annullamento a cui il server non ha risposto.</source>
        <translation>The link to the server was closed after a cancel the server did not answer.</translation>
    </message>
</context>
</TS>
